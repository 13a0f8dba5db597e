#include "app/SingleInstance.h"

#include "app/InstanceChannel.h"
#include "system/Log.h"

#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>
#include <QTimer>

namespace {

// The socket's file goes with the process too, before the lock (it is made
// after it): the name is this copy's for as long as it holds the lock.
struct SocketFile {
    QString name;
    ~SocketFile()
    {
        if (!name.isEmpty())
            QLocalServer::removeServer(name);
    }
};
SocketFile &listeningSocketFile()
{
    static SocketFile file;
    return file;
}

const QByteArray showRequest = "show\n";
const QByteArray showAnswer = "shown\n";

// The other end of a connection to the running copy's name is the user's own
// process, not one of another user's that took the name.
bool isOurs(QLocalSocket &socket)
{
    if (InstanceChannel::instance()->peerIsSameUser(socket.socketDescriptor()))
        return true;
    LOG_WARNING("another user's process listens on the running copy's name: %s", qUtf8Printable(socket.serverName()));
    return false;
}

} // namespace

struct SingleInstance::Listener
{
    QLocalServer *server = nullptr;
};

SingleInstance::SingleInstance(const QString &configPath, QObject *parent)
    : QObject(parent), configPath(configPath)
{
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::runningCopyAnswers(int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    while (true) {
        QLocalSocket socket;
        socket.connectToServer(serverName());
        if (socket.waitForConnected(int(qBound<qint64>(1, deadline.remainingTime(), 1000)))) {
            const bool ours = isOurs(socket);
            socket.abort();
            return ours;
        }
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
}

void SingleInstance::listen()
{
    listener.reset(new Listener);
    QLocalServer *server = listener->server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left behind by a copy that was killed; the lock says it is ours now.
    QLocalServer::removeServer(serverName());
    if (!server->listen(serverName())) {
        LOG_ERROR("failed to listen for later starts: %s: %s", qUtf8Printable(serverName()),
                  qUtf8Printable(server->errorString()));
        return;
    }
    listeningSocketFile().name = server->fullServerName();
    connect(server, &QLocalServer::newConnection, this, &SingleInstance::answer);
}

// The pipe takes connections as soon as it listens; the event loop answers them.
void SingleInstance::answerLaterStarts()
{
}

void SingleInstance::answer()
{
    while (QLocalSocket *socket = listener->server->nextPendingConnection()) {
        const auto drop = [socket] {
            socket->abort();
            socket->deleteLater();
        };
        if (!InstanceChannel::instance()->peerIsSameUser(socket->socketDescriptor())) {
            LOG_WARNING("refused a connection from another user's process on %s", qUtf8Printable(serverName()));
            drop();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        socket->setReadBufferSize(maxRequestBytes);
        QTimer::singleShot(idlePeerMs, socket, drop);
        const auto handle = [this, socket, drop] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() >= maxRequestBytes) {
                    LOG_WARNING("dropped a connection that sent no request");
                    drop();
                }
                return;
            }
            if (socket->readLine(maxRequestBytes) == showRequest) {
                emit showRequested();
                socket->write(showAnswer);
            }
            socket->disconnectFromServer();
        };
        connect(socket, &QLocalSocket::readyRead, socket, handle);
        // The request may have arrived with the connection.
        handle();
    }
}

bool SingleInstance::askRunningCopyToShow(int timeoutMs)
{
    // The running copy may still be starting: it listens only once it holds
    // the lock, and answers once its window is built.
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(serverName());
        if (!socket.waitForConnected(int(qBound<qint64>(1, deadline.remainingTime(), 1000)))) {
            QThread::msleep(100);
            continue;
        }
        if (!isOurs(socket))
            break;
        socket.write(showRequest);
        if (!socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))))
            continue;
        while (!socket.canReadLine() && socket.bytesAvailable() < maxRequestBytes
               && socket.state() == QLocalSocket::ConnectedState
               && socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
        }
        if (socket.canReadLine() && socket.readLine(maxRequestBytes) == showAnswer) {
            LOG_INFO("the running copy shows its window");
            return true;
        }
    }
    LOG_ERROR("the running copy did not answer: %s", qUtf8Printable(serverName()));
    return false;
}
