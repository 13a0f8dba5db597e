#include "app/SingleInstance.h"

#include "app/InstanceChannel.h"
#include "system/Log.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>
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

// How long a later start waits for the holder of the lock to take a
// connection before it counts the lock as left behind. A running copy listens
// as soon as it holds the lock, and the system accepts for it even while it
// is busy, so this is only the slack of a loaded machine.
constexpr int holderAnswerMs = 3000;

// Rounds of taking a lock over: another start may take the freed lock first.
constexpr int takeOverRounds = 3;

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

// What a lock file says, to tell whether it changed between a look and a
// later one.
QByteArray lockContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(4096) : QByteArray();
}

// Removes a lock judged left behind, unless it changed meanwhile (another
// start may have removed it and made its own). One start at a time removes
// (the guard). False when the lock is still there and held: a live process
// keeps it (the system's own lock on the file refuses the removal).
bool removeLeftBehind(QLockFile &lock, const QString &path, const QByteArray &judged)
{
    QLockFile guard(path + QStringLiteral(".rmlock"));
    if (!guard.tryLock(holderAnswerMs))
        return true; // another start is taking it over; look again
    if (!QFileInfo::exists(path) || lockContent(path) != judged)
        return true;
    if (lock.removeStaleLockFile()) {
        LOG_WARNING("took over the lock of a copy that no longer runs: %s", qUtf8Printable(path));
        return true;
    }
    return !QFileInfo::exists(path);
}

} // namespace

QString SingleInstance::serverName() const
{
    return InstanceChannel::instance()->serverName(QString::fromLatin1(configHash(configPath)));
}

bool SingleInstance::acquire()
{
    // Beside the configuration; where that folder cannot be written, in the
    // user's cache folder under a name made from the configuration's path.
    const QString besideConfig = configPath + QStringLiteral(".lock");
    for (int candidate = 0; candidate < 2; ++candidate) {
        const QString path = candidate == 0 ? besideConfig
                                            : QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                                                  + QStringLiteral("/config-") + QString::fromLatin1(configHash(configPath))
                                                  + QStringLiteral(".lock");
        QDir().mkpath(QFileInfo(path).absolutePath());
        std::unique_ptr<QLockFile> &lock = heldLock();
        lock.reset(new QLockFile(path));
        // Held for the whole run: never stale by age, only when its owner is gone.
        lock->setStaleLockTime(0);
        for (int round = 0; round < takeOverRounds; ++round) {
            if (lock->tryLock(0)) {
                listen();
                return true;
            }
            if (lock->error() != QLockFile::LockFailedError)
                break;
            const QByteArray judged = lockContent(path);
            if (!holderIsGone(*lock, path) || !removeLeftBehind(*lock, path, judged)) {
                lock.reset();
                LOG_INFO("Pellora already runs with this configuration: %s", qUtf8Printable(path));
                return false;
            }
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
              qUtf8Printable(besideConfig));
    heldLock().reset();
    listen();
    return true;
}

// Qt already counts a lock as stale when the process it names is gone or is
// another program. Left are a lock naming this very process (a copy killed
// before, its id given to this start: Windows reuses ids, and Wine gives the
// first program of a session the same one every time), one that cannot be
// read (cut short by a power loss), and one whose holder does not take a
// connection on the socket.
bool SingleInstance::holderIsGone(QLockFile &lock, const QString &path) const
{
    qint64 pid = 0;
    QString host, application;
    if (lock.getLockInfo(&pid, &host, &application) && pid == QCoreApplication::applicationPid()) {
        LOG_WARNING("the lock names this process itself, left by a copy that ended: %s", qUtf8Printable(path));
        return true;
    }
    if (runningCopyAnswers(holderAnswerMs))
        return false;
    LOG_WARNING("the copy holding the lock (process %lld) does not answer: %s", pid, qUtf8Printable(path));
    return true;
}

