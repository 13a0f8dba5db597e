#include "store/FileStat.h"

#include "store/ConfigFile.h"

#include <QFile>

#include <cerrno>

#include <cstring>
#include <sys/stat.h>
#include <time.h>

namespace {

qint64 nanoseconds(const timespec &t)
{
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// stat(2): no descriptor is needed, so it answers even when none are left.
class PosixFileStat : public FileStat
{
public:
    Identity identify(const QString &path) const override
    {
        Identity identity;
        struct stat info {};
        if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
            const int error = errno;
            identity.missing = error == ENOENT || error == ENOTDIR;
            identity.error = ConfigFile::describeError(QString::fromLocal8Bit(strerror(error)), error);
            return identity;
        }
        identity.exists = true;
        identity.size = qint64(info.st_size);
        identity.modified = nanoseconds(info.st_mtim);
        identity.changed = nanoseconds(info.st_ctim);
        identity.device = quint64(info.st_dev);
        identity.inode = quint64(info.st_ino);
        // The kernel stamps files from its coarse clock: once that clock has
        // moved past both stamps, any later change gets a later stamp.
        timespec now {};
        clock_gettime(CLOCK_REALTIME_COARSE, &now);
        identity.settled = nanoseconds(now) > qMax(identity.modified, identity.changed);
        identity.quietMs = qMax<qint64>(0, (nanoseconds(now) - identity.modified) / 1000000);
        return identity;
    }
};

} // namespace

FileStat *FileStat::createPlatform()
{
    return new PosixFileStat;
}
