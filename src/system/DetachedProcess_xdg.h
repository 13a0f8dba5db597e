#pragma once

#include <QString>
#include <QStringList>

// Starts programs that live on their own: in a session of their own (so no
// controlling terminal of ours), standard input from /dev/null, none of our
// other descriptors, and the default signal dispositions. While one runs it
// costs nothing of ours; when it ends, it is reaped, so none stays a zombie.
class DetachedProcess
{
public:
    // Each argument is passed as one argument; a program name without a slash
    // is looked up on PATH. False, with an ERROR line, when the program cannot
    // be started.
    static bool start(const QString &program, const QStringList &arguments,
                      const QString &workingDirectory = QString());
    // Sets up the reaping of the children; start() may then be called from
    // any thread, also before the application object exists. Called on the
    // thread that will run the event loop: once more after the application
    // object is built, which then reaps what ended meanwhile. Starts from
    // other threads, and before the application object exists, give the
    // programs the environment as it was at the first call, which the
    // start-up may change meanwhile.
    static void prepareReaper();
};
