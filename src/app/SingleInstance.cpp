#include "app/SingleInstance.h"

#include "system/Log.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <memory>

namespace {

// Held until the process ends, however it ends: quitting goes through
// std::exit, which skips main's own objects but still releases the ones of
// static storage duration, so the lock file goes with the process.
std::unique_ptr<QLockFile> &heldLock()
{
    static std::unique_ptr<QLockFile> lock;
    return lock;
}

const QByteArray showRequest = "show\n";
const QByteArray showAnswer = "shown\n";

// The configuration's path as every start spells it, whatever the folder it
// was started from or the links on the way.
QString canonicalConfigPath(const QString &configPath)
{
    const QFileInfo info(configPath);
    const QString folder = QDir(info.absolutePath()).canonicalPath();
    return (folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') + info.fileName();
}

QByteArray configHash(const QString &configPath)
{
    return QCryptographicHash::hash(canonicalConfigPath(configPath).toUtf8(), QCryptographicHash::Sha256)
        .toHex()
        .left(24);
}

} // namespace

SingleInstance::SingleInstance(const QString &configPath, QObject *parent)
    : QObject(parent), configPath(configPath)
{
}

QString SingleInstance::serverName() const
{
    return QStringLiteral("pellora-") + QString::fromLatin1(configHash(configPath));
}

bool SingleInstance::acquire()
{
    // Beside the configuration; where that folder cannot be written, in the
    // user's cache folder under a name made from the configuration's path.
    const QStringList candidates = {
        configPath + QStringLiteral(".lock"),
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/config-")
            + QString::fromLatin1(configHash(configPath)) + QStringLiteral(".lock")};
    for (const QString &path : candidates) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        std::unique_ptr<QLockFile> &lock = heldLock();
        lock.reset(new QLockFile(path));
        // Held for the whole run: never stale by age, only when its owner is gone.
        lock->setStaleLockTime(0);
        if (lock->tryLock(0)) {
            listen();
            return true;
        }
        if (lock->error() == QLockFile::LockFailedError) {
            lock.reset();
            LOG_INFO("Pellora already runs with this configuration: %s", qUtf8Printable(path));
            return false;
        }
    }
    // No lock can be made at all (a full disk, a read-only home): running
    // unguarded is better than not running.
    LOG_ERROR("failed to make a lock file; a second start on this configuration is not refused: %s",
              qUtf8Printable(candidates.first()));
    heldLock().reset();
    listen();
    return true;
}

void SingleInstance::listen()
{
    server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left behind by a copy that was killed; the lock says it is ours now.
    QLocalServer::removeServer(serverName());
    if (!server->listen(serverName())) {
        LOG_ERROR("failed to listen for later starts: %s: %s", qUtf8Printable(serverName()),
                  qUtf8Printable(server->errorString()));
        return;
    }
    connect(server, &QLocalServer::newConnection, this, &SingleInstance::answer);
}

void SingleInstance::answer()
{
    while (QLocalSocket *socket = server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        const auto handle = [this, socket] {
            if (!socket->canReadLine())
                return;
            if (socket->readLine() == showRequest) {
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
        socket.write(showRequest);
        if (!socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))))
            continue;
        while (!socket.canReadLine() && socket.state() == QLocalSocket::ConnectedState
               && socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
        }
        if (socket.canReadLine() && socket.readLine() == showAnswer) {
            LOG_INFO("the running copy shows its window");
            return true;
        }
    }
    LOG_ERROR("the running copy did not answer: %s", qUtf8Printable(serverName()));
    return false;
}
