#include "system/DetachedProcess_xdg.h"

#include "system/Log.h"

#include <QCoreApplication>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QSet>
#include <QSocketNotifier>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

// The children we started and have not reaped yet. Programs may be started
// on another thread while the window is built; the GUI thread reaps. The
// signal handler only wakes that thread.
QSet<pid_t> &runningChildren()
{
    static QSet<pid_t> children;
    return children;
}

QMutex &childrenMutex()
{
    static QMutex mutex;
    return mutex;
}

int wakeWriteEnd = -1;
struct sigaction previousChildAction;

// SIGCHLD may arrive on any thread, for any child of the process (QProcess
// has its own). The handler only writes a byte for the event loop and passes
// the signal on to whoever handled it before.
void onChildSignal(int signal, siginfo_t *info, void *context)
{
    const int savedErrno = errno;
    if (wakeWriteEnd >= 0) {
        const char byte = 1;
        // A full pipe already holds a wake-up: nothing is lost.
        [[maybe_unused]] const ssize_t written = ::write(wakeWriteEnd, &byte, 1);
    }
    if (previousChildAction.sa_flags & SA_SIGINFO) {
        if (previousChildAction.sa_sigaction)
            previousChildAction.sa_sigaction(signal, info, context);
    } else if (previousChildAction.sa_handler != SIG_DFL && previousChildAction.sa_handler != SIG_IGN) {
        previousChildAction.sa_handler(signal);
    }
    errno = savedErrno;
}

// Reaps the children of ours that have ended, and only those: waiting for
// any child would take QProcess's from it.
void reapEndedChildren()
{
    const QMutexLocker lock(&childrenMutex());
    QSet<pid_t> &children = runningChildren();
    for (auto it = children.begin(); it != children.end();) {
        const pid_t result = waitpid(*it, nullptr, WNOHANG);
        if (result == *it || (result < 0 && errno == ECHILD))
            it = children.erase(it);
        else
            ++it;
    }
}

// True on the thread of the application object's event loop, once it exists.
bool onEventLoopThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// The environment as it was when the reaper was set up: the start-up sets and
// takes back variables of its own while programs may be started on another
// thread, and reading the environment while it changes is not safe.
std::vector<QByteArray> &environmentAtPreparation()
{
    static std::vector<QByteArray> variables;
    return variables;
}

int wakeReadEnd = -1;

// One pipe for all children, with the signal handler that writes into it,
// set up with the first start and kept for the life of the process. False
// when no descriptors are left for the pipe.
bool wakePipeReady()
{
    static bool ready = false;
    if (ready)
        return true;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    wakeWriteEnd = ends[1];
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = onChildSignal;
    action.sa_flags = SA_SIGINFO | SA_RESTART | SA_NOCLDSTOP;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGCHLD, &action, &previousChildAction) != 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        wakeWriteEnd = -1;
        return false;
    }
    wakeReadEnd = ends[0];
    for (char **variable = environ; variable && *variable; ++variable)
        environmentAtPreparation().emplace_back(*variable);
    ready = true;
    return true;
}

// The event loop reads the pipe and reaps; a byte written before the
// notifier exists wakes it as soon as the loop turns.
bool notifierReady()
{
    static bool ready = false;
    if (ready)
        return true;
    if (!onEventLoopThread() || !wakePipeReady())
        return false;
    const int readEnd = wakeReadEnd;
    auto *notifier = new QSocketNotifier(readEnd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [readEnd] {
        char bytes[256];
        while (::read(readEnd, bytes, sizeof bytes) > 0) {
        }
        reapEndedChildren();
    });
    ready = true;
    return true;
}

// Ready to start children that get reaped: the pipe is there, and the
// notifier too when this is the event loop's thread (elsewhere it comes with
// prepareReaper() on that thread).
bool reaperReady()
{
    return onEventLoopThread() ? notifierReady() : wakePipeReady();
}

} // namespace

// posix_spawn starts the program without copying this whole GUI process (a
// fork copies its page tables, which made a hotkey's launch several times
// slower), and still reports a program that cannot be run.
bool DetachedProcess::start(const QString &program, const QStringList &arguments, const QString &workingDirectory)
{
    if (!reaperReady()) {
        // Without the reaper, Qt's double fork leaves no child of ours behind.
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        process.setWorkingDirectory(workingDirectory);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        if (process.startDetached())
            return true;
        LOG_ERROR("could not start %s", qUtf8Printable(program));
        return false;
    }

    std::vector<QByteArray> encoded{QFile::encodeName(program)};
    for (const QString &argument : arguments)
        encoded.push_back(QFile::encodeName(argument));
    std::vector<char *> argv;
    for (QByteArray &bytes : encoded)
        argv.push_back(bytes.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // What a started program prints is its own: not written into the
    // terminal this program may have been started from.
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const QByteArray folder = QFile::encodeName(workingDirectory);
    if (!workingDirectory.isEmpty())
        posix_spawn_file_actions_addchdir_np(&files, folder.constData());
    // Whatever this process opened without close-on-exec stays here.
    posix_spawn_file_actions_addclosefrom_np(&files, STDERR_FILENO + 1);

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
    std::vector<char *> environment;
    if (!onEventLoopThread()) {
        for (QByteArray &variable : environmentAtPreparation())
            environment.push_back(variable.data());
        environment.push_back(nullptr);
    }
    const int error = posix_spawnp(&pid, argv.front(), &files, &attributes, argv.data(),
                                   environment.empty() ? environ : environment.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    if (error != 0) {
        LOG_ERROR("could not start %s: %s", qUtf8Printable(program), std::strerror(error));
        return false;
    }
    // A child that ends before this line has left a byte in the pipe: the
    // event loop reaps it once it is in the set.
    const QMutexLocker lock(&childrenMutex());
    runningChildren().insert(pid);
    return true;
}

void DetachedProcess::prepareReaper()
{
    wakePipeReady();
    notifierReady();
}
