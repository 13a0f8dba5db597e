#include "system/PlatformShell.h"

#include "system/DesktopEntry_xdg.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSocketNotifier>
#include <QUrl>

#include <csignal>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

QString absolutePath(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void openWithDefaultApplication(const QString &path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(absolutePath(path)));
}

#ifdef SYS_pidfd_open
int pidfdOpen(pid_t pid)
{
    return int(syscall(SYS_pidfd_open, pid, 0));
}
#else
int pidfdOpen(pid_t)
{
    return -1;
}
#endif

bool canReapWithPidfd()
{
    static const bool works = [] {
        const int fd = pidfdOpen(getpid());
        if (fd < 0)
            return false;
        ::close(fd);
        return true;
    }();
    return works;
}

// Starts a program in a session of its own, as QProcess::startDetached does,
// but without its two fork()s: each copies the page tables of this whole GUI
// process, and together they made a hotkey's launch several times slower.
// posix_spawn starts the program without copying the process, and still
// reports a program that cannot be run. The program stays this process's
// child until it ends; its pidfd wakes the event loop to reap it then.
bool spawnDetached(const QString &program, const QStringList &arguments)
{
    if (!canReapWithPidfd() || !QCoreApplication::instance())
        return QProcess::startDetached(program, arguments);

    std::vector<QByteArray> encoded{QFile::encodeName(program)};
    for (const QString &argument : arguments)
        encoded.push_back(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &bytes : encoded)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Qt ignores SIGPIPE in this process; the program gets the default back.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    // Like QProcess, a name without a slash is looked up on PATH.
    const int error = posix_spawnp(&pid, argv.front(), nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0)
        return false;

    const int pidfd = pidfdOpen(pid);
    if (pidfd < 0) {
        // Out of descriptors: reaped at the latest when this process ends.
        return true;
    }
    auto *ended = new QSocketNotifier(pidfd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(ended, &QSocketNotifier::activated, ended, [ended, pid, pidfd] {
        ended->setEnabled(false);
        waitpid(pid, nullptr, WNOHANG);
        ::close(pidfd);
        ended->deleteLater();
    });
    return true;
}

// A freedesktop.org desktop: file URLs go to the desktop's opener (xdg-open,
// which gets them percent-encoded), programs get their arguments as a list.
class XdgShell : public PlatformShell
{
public:
    void openUrl(const QString &address) override
    {
        QDesktopServices::openUrl(QUrl(address));
    }

    void openDocument(const QString &path) override
    {
        const QFileInfo file(path);
        if (file.isFile() && file.suffix() == QLatin1String("desktop")) {
            DesktopEntry::fromFile(file.absoluteFilePath()).launch();
            return;
        }
        // The absolute path keeps a bare name from being looked up on PATH.
        // A file that only carries the execute bit (a text file on a FAT
        // stick, say) cannot be run and opens like any document.
        if (file.isFile() && file.isExecutable() && spawnDetached(file.absoluteFilePath(), {}))
            return;
        openWithDefaultApplication(path);
    }

    bool startDetached(const QString &program, const QStringList &arguments) override
    {
        return spawnDetached(program, arguments);
    }

    void showFolder(const QString &path) override
    {
        openWithDefaultApplication(path);
    }

    void showItemInFolder(const QString &path) override
    {
        const QString item = absolutePath(path);
        const QString folder = QFileInfo(item).absolutePath();
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected()) {
            openWithDefaultApplication(folder);
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QString::fromLatin1(QUrl::fromLocalFile(item).toEncoded())} << QString();
        // Asynchronous, so a file manager that is slow to start never blocks
        // the window; without one, the folder opens without the selection.
        auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         [folder](QDBusPendingCallWatcher *finished) {
                             if (finished->isError())
                                 openWithDefaultApplication(folder);
                             finished->deleteLater();
                         });
    }

    void editFile(const QString &path) override
    {
        // The desktop's text editor is the default application of text/plain.
        const QString file = absolutePath(path);
        auto *query = new QProcess;
        QObject::connect(query, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), query,
                         [query, file](int exitCode, QProcess::ExitStatus status) {
                             QString id;
                             if (status == QProcess::NormalExit && exitCode == 0)
                                 id = QString::fromLocal8Bit(query->readAllStandardOutput())
                                          .section(QLatin1Char('\n'), 0, 0)
                                          .section(QLatin1Char(';'), 0, 0)
                                          .trimmed();
                             query->deleteLater();
                             const QString entryFile = DesktopEntry::locate(id);
                             if (entryFile.isEmpty() || !DesktopEntry::fromFile(entryFile).launch({file}))
                                 openWithDefaultApplication(file);
                         });
        QObject::connect(query, &QProcess::errorOccurred, query, [query, file](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;
            query->deleteLater();
            openWithDefaultApplication(file);
        });
        query->start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                                  QStringLiteral("text/plain")});
    }

    QString resolveLink(const QString &path) override
    {
        return QFileInfo(path).symLinkTarget();
    }
};

} // namespace

PlatformShell *PlatformShell::createPlatform()
{
    return new XdgShell;
}

QString PlatformShell::interpreterFileFilter()
{
    // Interpreters carry no suffix here: python3, python3.11, python.
    return QStringLiteral("python (python*);;All files (*)");
}

Qt::CaseSensitivity PlatformShell::fileNameCaseSensitivity()
{
    return Qt::CaseSensitive;
}
