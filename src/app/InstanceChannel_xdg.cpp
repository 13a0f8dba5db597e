#include "app/InstanceChannel.h"

#include "system/Log.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A folder of this user's that no one else may enter. `followLink`: the
// path may be a link (the user's own XDG_RUNTIME_DIR); a folder we made
// ourselves must be no link, or another user could have planted it.
bool isPrivateFolder(const QString &path, bool followLink)
{
    struct stat st;
    const QByteArray name = QFile::encodeName(path);
    const int result = followLink ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st);
    return result == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// A folder of our own, made private; false when it is there already and not
// private (somebody else's, or open to others).
bool makePrivateFolder(const QString &path)
{
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return isPrivateFolder(path, false);
}

// The per-user runtime folder: private to the user, so no other user can take
// the socket's name first or reach the socket at all.
QString runtimeFolder()
{
    const QString runtime = QFile::decodeName(qgetenv("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty() && isPrivateFolder(runtime, true))
        return runtime;
    if (runtime.isEmpty())
        LOG_INFO("XDG_RUNTIME_DIR is not set; the single-instance socket goes to a private folder of its own");
    else
        LOG_WARNING("XDG_RUNTIME_DIR is not a folder of this user's alone, not used for the single-instance "
                    "socket: %s",
                    qUtf8Printable(runtime));
    const QString temporary = QDir::tempPath() + QStringLiteral("/pellora-") + QString::number(::geteuid());
    if (makePrivateFolder(temporary))
        return temporary;
    LOG_WARNING("not a private folder of this user, not used for the single-instance socket: %s",
                qUtf8Printable(temporary));
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (!cache.isEmpty() && QDir().mkpath(cache) && makePrivateFolder(cache + QStringLiteral("/instance")))
        return cache + QStringLiteral("/instance");
    LOG_ERROR("no private folder for the single-instance socket; later starts may not find this copy");
    return QString();
}

class XdgInstanceChannel : public InstanceChannel
{
public:
    QString serverName(const QString &key) override
    {
        static const QString folder = runtimeFolder();
        const QString name = QStringLiteral("pellora-") + key;
        // A name without a folder would be Qt's shared temporary folder.
        return folder.isEmpty() ? name : folder + QLatin1Char('/') + name;
    }

    bool peerIsSameUser(qintptr descriptor) override
    {
        struct ucred peer {};
        socklen_t size = sizeof peer;
        if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
            LOG_WARNING("failed to read the credentials of the other end: %s", std::strerror(errno));
            return false;
        }
        return peer.uid == ::geteuid();
    }
};

} // namespace

InstanceChannel *InstanceChannel::createPlatform()
{
    return new XdgInstanceChannel;
}
