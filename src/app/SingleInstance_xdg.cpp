#include "app/SingleInstance.h"

#include "app/InstanceChannel.h"
#include "system/Log.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// The system's own local sockets: they need no application object, so the
// one-copy check comes before the toolkit is loaded, and the toolkit's
// network module is not loaded at all.

namespace {

// The socket's file goes with the process too, before the lock (it is made
// after it): the name is this copy's for as long as it holds the lock.
struct SocketFile {
    QByteArray path;
    ~SocketFile()
    {
        if (!path.isEmpty())
            ::unlink(path.constData());
    }
};
SocketFile &listeningSocketFile()
{
    static SocketFile file;
    return file;
}

const QByteArray showRequest = "show\n";
const QByteArray showAnswer = "shown\n";

// A name without a folder lies in the shared temporary folder.
QByteArray socketPath(const QString &name)
{
    return QFile::encodeName(QDir::isAbsolutePath(name) ? name : QDir::tempPath() + QLatin1Char('/') + name);
}

bool fillAddress(const QByteArray &path, sockaddr_un *address)
{
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, path.constData(), size_t(path.size()));
    return true;
}

// A connection's descriptor, closed with it.
class Connection
{
public:
    Connection() = default;
    explicit Connection(int fd) : fd(fd) {}
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    ~Connection() { close(); }

    bool isOpen() const { return fd >= 0; }
    int descriptor() const { return fd; }
    void close()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    // Connects to the socket at `path` within `timeoutMs`; false when
    // nobody listens there.
    bool connectTo(const QByteArray &path, int timeoutMs)
    {
        close();
        sockaddr_un address;
        if (!fillAddress(path, &address))
            return false;
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return false;
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
            return true;
        // A full backlog: the listener has not taken the earlier ones yet.
        if (errno == EAGAIN && waitFor(POLLOUT, timeoutMs)) {
            int error = 0;
            socklen_t size = sizeof error;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
                return true;
        }
        close();
        return false;
    }

    bool waitFor(short events, int timeoutMs) const
    {
        pollfd entry{fd, events, 0};
        int result;
        do {
            result = ::poll(&entry, 1, timeoutMs);
        } while (result < 0 && errno == EINTR);
        return result > 0;
    }

    bool writeAll(const QByteArray &bytes, const QDeadlineTimer &deadline)
    {
        qint64 done = 0;
        while (done < bytes.size()) {
            const ssize_t written = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (written > 0) {
                done += written;
                continue;
            }
            if (written < 0 && errno == EINTR)
                continue;
            if (written < 0 && errno == EAGAIN && waitFor(POLLOUT, int(qMax<qint64>(1, deadline.remainingTime()))))
                continue;
            return false;
        }
        return true;
    }

    // Reads until an end of line, `limit` bytes, the other end closing or
    // the deadline, whichever comes first.
    QByteArray readLine(qint64 limit, const QDeadlineTimer &deadline)
    {
        QByteArray line;
        while (!line.endsWith('\n') && line.size() < limit) {
            char byte;
            const ssize_t got = ::recv(fd, &byte, 1, 0);
            if (got == 1) {
                line += byte;
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0 && errno == EAGAIN && !deadline.hasExpired()
                && waitFor(POLLIN, int(qMax<qint64>(1, deadline.remainingTime()))))
                continue;
            break;
        }
        return line;
    }

private:
    int fd = -1;
};

// The other end of a connection to the running copy's name is the user's own
// process, not one of another user's that took the name.
bool isOurs(const Connection &connection, const QString &name)
{
    if (InstanceChannel::instance()->peerIsSameUser(connection.descriptor()))
        return true;
    LOG_WARNING("another user's process listens on the running copy's name: %s", qUtf8Printable(name));
    return false;
}

} // namespace

struct SingleInstance::Listener
{
    int fd = -1;
};

SingleInstance::SingleInstance(const QString &configPath, QObject *parent)
    : QObject(parent), configPath(configPath)
{
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::runningCopyAnswers(int timeoutMs) const
{
    const QDeadlineTimer deadline(timeoutMs);
    const QByteArray path = socketPath(serverName());
    while (true) {
        Connection connection;
        if (connection.connectTo(path, int(qBound<qint64>(1, deadline.remainingTime(), 1000))))
            return isOurs(connection, serverName());
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
}

void SingleInstance::listen()
{
    const QString name = serverName();
    const QByteArray path = socketPath(name);
    const auto failed = [&name](const char *reason) {
        LOG_ERROR("failed to listen for later starts: %s: %s", qUtf8Printable(name), reason);
    };
    sockaddr_un address;
    if (!fillAddress(path, &address)) {
        failed("the name is too long");
        return;
    }
    // A socket left behind by a copy that was killed; the lock says it is ours now.
    ::unlink(path.constData());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        failed(std::strerror(errno));
        return;
    }
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::chmod(path.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        const int error = errno;
        ::close(fd);
        failed(std::strerror(error));
        return;
    }
    listener.reset(new Listener);
    listener->fd = fd;
    listeningSocketFile().path = path;
}

void SingleInstance::answerLaterStarts()
{
    if (!listener || listener->fd < 0)
        return;
    auto *notifier = new QSocketNotifier(listener->fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &SingleInstance::answer);
    // Those that connected before the event loop could see them.
    answer();
}

void SingleInstance::answer()
{
    while (true) {
        const int fd = ::accept4(listener->fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        if (!InstanceChannel::instance()->peerIsSameUser(fd)) {
            LOG_WARNING("refused a connection from another user's process on %s", qUtf8Printable(serverName()));
            ::close(fd);
            continue;
        }
        auto connection = std::make_shared<Connection>(fd);
        auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        auto request = std::make_shared<QByteArray>();
        const auto drop = [connection, notifier] {
            if (!connection->isOpen())
                return;
            notifier->setEnabled(false);
            connection->close();
            notifier->deleteLater();
        };
        QTimer::singleShot(idlePeerMs, notifier, drop);
        const auto handle = [this, connection, request, drop] {
            if (!connection->isOpen())
                return;
            // All there is, but never much more than a request's worth.
            while (!request->contains('\n')) {
                char bytes[maxRequestBytes];
                const ssize_t got = ::recv(connection->descriptor(), bytes, sizeof bytes, 0);
                if (got < 0 && errno == EINTR)
                    continue;
                if (got < 0 && errno == EAGAIN)
                    return;
                if (got <= 0) {
                    drop();
                    return;
                }
                request->append(bytes, int(got));
                if (!request->contains('\n') && request->size() >= maxRequestBytes) {
                    LOG_WARNING("dropped a connection that sent no request");
                    drop();
                    return;
                }
            }
            if (request->left(request->indexOf('\n') + 1) == showRequest) {
                emit showRequested();
                // A few bytes into an empty socket buffer: they fit at once.
                [[maybe_unused]] const ssize_t sent = ::send(connection->descriptor(), showAnswer.constData(),
                                                             size_t(showAnswer.size()), MSG_NOSIGNAL);
            }
            drop();
        };
        connect(notifier, &QSocketNotifier::activated, notifier, handle);
        // The request may have arrived with the connection.
        handle();
    }
}

bool SingleInstance::askRunningCopyToShow(int timeoutMs)
{
    // The running copy may still be starting: it listens as soon as it holds
    // the lock, and answers once its window is built.
    const QDeadlineTimer deadline(timeoutMs);
    const QByteArray path = socketPath(serverName());
    while (!deadline.hasExpired()) {
        Connection connection;
        if (!connection.connectTo(path, int(qBound<qint64>(1, deadline.remainingTime(), 1000)))) {
            QThread::msleep(100);
            continue;
        }
        if (!isOurs(connection, serverName()))
            break;
        if (!connection.writeAll(showRequest, deadline))
            continue;
        if (connection.readLine(maxRequestBytes, deadline) == showAnswer) {
            LOG_INFO("the running copy shows its window");
            return true;
        }
    }
    LOG_ERROR("the running copy did not answer: %s", qUtf8Printable(serverName()));
    return false;
}
