// Another user's program that listens on a local socket at the path given,
// open to everyone, and answers every line with "shown": what a later start
// of Pellora would take for its running copy's answer, were it to ask there.
// Prints "listening" once it does.
#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    QLocalServer server;
    server.setSocketOptions(QLocalServer::WorldAccessOption);
    if (!server.listen(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "%s\n", qPrintable(server.errorString()));
        return 1;
    }
    QObject::connect(&server, &QLocalServer::newConnection, &server, [&server] {
        while (QLocalSocket *socket = server.nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] {
                while (socket->canReadLine()) {
                    socket->readLine();
                    socket->write("shown\n");
                }
            });
        }
    });
    std::printf("listening\n");
    std::fflush(stdout);
    return app.exec();
}
