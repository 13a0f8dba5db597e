// The real program on a private X display, pressed while its window cannot
// be built yet: its fonts are held back (the font configuration is a pipe
// that the test fills when it chooses, as a cold disk would be slow to give
// it), and where a test says so the application object too (its session
// manager's connection is taken by the test, which says nothing on it). The keys' hotkeys work already; a key that only starts a program
// starts it at once, one that needs the window is served once the window is
// there; and the keys then take their hotkeys over as they always register
// them.
#include "ProgramCopy.h"
#include "ProcessTable.h"
#include "ProgramFixture.h"
#include "WaitFor.h"
#include "XTools.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <sys/types.h>

namespace {

// The program, started with its font configuration held back until
// releaseFonts().
class HeldProgram
{
public:
    explicit HeldProgram(const QString &folder) : folder(folder), fonts(folder + QStringLiteral("/fonts.conf")) {}

    ~HeldProgram()
    {
        for (QProcess *p : {&app, &feeder}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    // The application object itself is held back too: building it opens the
    // session manager's connection named in SESSION_MANAGER, and a session
    // manager that takes the connection and says nothing keeps it waiting
    // until releaseSession().
    bool holdSession()
    {
        const QString name = folder + QStringLiteral("/session");
        if (!session.listen(name))
            return false;
        sessionAddress = QStringLiteral("local/unix:") + name;
        return true;
    }

    // The program is inside the application object's construction.
    bool waitForSession()
    {
        if (!session.waitForNewConnection(30000))
            return false;
        sessionPeer = session.nextPendingConnection();
        return sessionPeer != nullptr;
    }

    // The session manager goes: the program goes on without one.
    void releaseSession()
    {
        if (sessionPeer)
            sessionPeer->abort();
        session.close();
    }

    bool start(const QString &exe)
    {
        if (::mkfifo(QFile::encodeName(fonts).constData(), 0600) != 0)
            return false;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("FONTCONFIG_FILE"), fonts);
        if (!sessionAddress.isEmpty())
            environment.insert(QStringLiteral("SESSION_MANAGER"), sessionAddress);
        app.setProcessEnvironment(environment);
        app.setWorkingDirectory(folder);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.start(exe, QStringList());
        return app.waitForStarted(10000);
    }

    // The fonts come, every time they are read.
    void releaseFonts()
    {
        feeder.start(QStringLiteral("sh"),
                     {"-c", QStringLiteral("while :; do cat /etc/fonts/fonts.conf > '%1' || exit; done").arg(fonts)});
        feeder.waitForStarted(5000);
    }

    QStringList visibleWindows()
    {
        return run(QStringLiteral("xdotool"), {"search", "--all", "--onlyvisible", "--pid",
                                               QString::number(app.processId()), "--name", "^Tallisk$"})
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QByteArray output()
    {
        log += app.readAll();
        return log;
    }

    QProcess app;

private:
    QString folder;
    QString fonts;
    QProcess feeder;
    QByteArray log;
    QLocalServer session;
    QLocalSocket *sessionPeer = nullptr;
    QString sessionAddress;
};

// Presses once and waits for the marker to reach `expected` lines; false
// when it does not, or when it goes past.
bool pressLaunches(const QString &press, const QString &marker, int expected)
{
    xdo({"key", press});
    return waitFor([&] { return markerLines(marker) >= expected; }, 20000) && markerLines(marker) == expected;
}

// Until the first launch: the program grabs its keys some time after it
// starts, and a press before that reaches nobody.
bool pressUntilLaunched(const QString &press, const QString &marker)
{
    return waitFor([&] {
        xdo({"key", press});
        return waitFor([&] { return markerLines(marker) >= 1; }, 1000);
    }, 30000);
}

// The program's configuration in dir: these keys bound, the window in a
// fixed place.
bool writeConfig(const QString &dir, const QMap<QString, QMap<QString, QString>> &keys)
{
    QFile config(QDir(dir).filePath(QStringLiteral("config")));
    return config.open(QIODevice::WriteOnly) && config.write(configDocument(keys, "100,100,640,520")) > 0;
}

// A copy of the program in dir whose main key 5, with Ctrl+Alt, starts a
// script that adds a line to `marker`: the copy's path, empty on failure.
QString programWithKey5(const QTemporaryDir &dir, const QString &marker)
{
    const QString tool = writeMarkerScript(dir.filePath(QStringLiteral("tool")), marker, "launched");
    const QString exe = copyOfProgram(dir.path());
    if (exe.isEmpty()
        || !writeConfig(dir.path(), {{"KeypadMain/Num5", {{"fullFilePath", tool}, {"shortcuts", "Alt|Ctrl"}}}}))
        return QString();
    return exe;
}

} // namespace

class TestEarlyHotkeysX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A key bound to a program: its hotkey starts it before the window
    // exists, once per press, and goes on doing so once the key has taken
    // it over; the key registers as always and shows no taken mark.
    void programStartsBeforeTheWindow_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("shortcuts");
        QTest::addColumn<QString>("press");
        QTest::addColumn<QByteArray>("registered");
        QTest::newRow("main 5") << QStringLiteral("KeypadMain/Num5") << QStringLiteral("Alt|Ctrl")
                                << QStringLiteral("ctrl+alt+5") << QByteArray("main -- Alt+Ctrl+5 -- 1");
        QTest::newRow("keypad 3, Ctrl") << QStringLiteral("KeypadNumber/Num3") << QStringLiteral("Ctrl")
                                        << QStringLiteral("ctrl+KP_3") << QByteArray("keypad -- Ctrl+3 -- 1");
        QTest::newRow("keypad 7, bare digit") << QStringLiteral("KeypadNumber/Num7") << QString()
                                              << QStringLiteral("KP_7") << QByteArray("keypad --  -- 1");
    }

    void programStartsBeforeTheWindow()
    {
        QFETCH(QString, key);
        QFETCH(QString, shortcuts);
        QFETCH(QString, press);
        QFETCH(QByteArray, registered);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString marker = dir.filePath(QStringLiteral("marker"));
        const QString tool = writeMarkerScript(dir.filePath(QStringLiteral("tool")), marker, "launched");
        const QString exe = copyOfProgram(dir.path());
        QVERIFY(!exe.isEmpty());
        QMap<QString, QString> attributes{{"fullFilePath", tool}};
        if (!shortcuts.isEmpty())
            attributes.insert(QStringLiteral("shortcuts"), shortcuts);
        QVERIFY(writeConfig(dir.path(), {{key, attributes}}));

        HeldProgram program(dir.path());
        QVERIFY(program.start(exe));
        QVERIFY(pressUntilLaunched(press, marker));
        // The first press may have been followed by another before the
        // launch was seen: each launched once.
        int launches = markerLines(marker);
        QVERIFY(pressLaunches(press, marker, ++launches));
        QVERIFY(pressLaunches(press, marker, ++launches));
        // All that while there was no window to build the keys in.
        QVERIFY(program.visibleWindows().isEmpty());
        QVERIFY(!program.output().contains(registered));

        program.releaseFonts();
        QVERIFY(waitFor([&] { return !program.visibleWindows().isEmpty(); }, 30000));
        // The key registered its hotkey itself, and it was free for it.
        QVERIFY(waitFor([&] { return program.output().contains(registered); }));
        QCOMPARE(program.output().count(registered), 1);
        QVERIFY(!program.output().contains("QxtGlobalShortcut failed to register: \"Ctrl+Alt+5\""));
        QVERIFY(!program.output().contains("QxtGlobalShortcut failed to register 1"));
        // The programs started before the window are reaped once it is
        // there, before any launch of the window's own: none stays behind
        // as a zombie.
        QStringList children;
        QVERIFY2(waitFor([&] { return (children = childProcesses(program.app.processId())).isEmpty(); }, 20000),
                 qPrintable(children.join(QLatin1String(", "))));
        // And it launches, once a press, and those are reaped as well.
        QVERIFY(pressLaunches(press, marker, ++launches));
        QVERIFY(pressLaunches(press, marker, ++launches));
        QVERIFY2(waitFor([&] { return (children = childProcesses(program.app.processId())).isEmpty(); }, 20000),
                 qPrintable(children.join(QLatin1String(", "))));
    }

    // The hotkeys work before the toolkit is up: a key that starts a program
    // starts it while the application object is still being built (held in
    // its construction), and the key takes its hotkey over once the window
    // is there.
    void programStartsWhileTheToolkitStarts()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString marker = dir.filePath(QStringLiteral("marker"));
        const QString exe = programWithKey5(dir, marker);
        QVERIFY(!exe.isEmpty());

        HeldProgram program(dir.path());
        QVERIFY(program.holdSession());
        QVERIFY(program.start(exe));
        QVERIFY(program.waitForSession());
        QVERIFY(pressUntilLaunched(QStringLiteral("ctrl+alt+5"), marker));
        int launches = markerLines(marker);
        QVERIFY(pressLaunches(QStringLiteral("ctrl+alt+5"), marker, ++launches));
        // Still inside the application object's construction.
        QVERIFY(program.app.state() == QProcess::Running);
        QVERIFY(!program.output().contains("main -- "));
        QVERIFY(!program.output().contains("interface language"));

        program.releaseSession();
        program.releaseFonts();
        QVERIFY(waitFor([&] { return !program.visibleWindows().isEmpty(); }, 30000));
        QVERIFY(waitFor([&] { return program.output().contains("main -- Alt+Ctrl+5 -- 1"); }));
        QVERIFY(pressLaunches(QStringLiteral("ctrl+alt+5"), marker, ++launches));
    }

    // A key whose launch needs the window (here: a running copy of its
    // program is brought forward instead, when there is one) waits for it:
    // the press made while the window could not be built is served once,
    // when it is.
    void pressNeedingTheWindowIsServedOnceItIsBuilt()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString marker = dir.filePath(QStringLiteral("marker"));
        const QString other = dir.filePath(QStringLiteral("other-marker"));
        const QString tool = writeMarkerScript(dir.filePath(QStringLiteral("tool")), marker, "launched");
        const QString probe = writeMarkerScript(dir.filePath(QStringLiteral("probe")), other, "launched");
        const QString exe = copyOfProgram(dir.path());
        QVERIFY(!exe.isEmpty());
        QVERIFY(writeConfig(dir.path(),
                            {{"KeypadMain/Num5",
                              {{"fullFilePath", tool}, {"shortcuts", "Alt|Ctrl"}, {"bringForward", "1"}}},
                             {"KeypadMain/Num6", {{"fullFilePath", probe}, {"shortcuts", "Alt|Ctrl"}}}}));

        HeldProgram program(dir.path());
        QVERIFY(program.start(exe));
        // Key 6 starts its program at once: the hotkeys are in place.
        QVERIFY(pressUntilLaunched(QStringLiteral("ctrl+alt+6"), other));
        xdo({"key", "ctrl+alt+5"});
        // A press of key 6 after it, served: the press of key 5 has been
        // taken too, and waits.
        const int probes = markerLines(other);
        QVERIFY(pressLaunches(QStringLiteral("ctrl+alt+6"), other, probes + 1));
        QCOMPARE(markerLines(marker), 0);

        program.releaseFonts();
        QVERIFY(waitFor([&] { return markerLines(marker) >= 1; }, 30000));
        QVERIFY(!program.visibleWindows().isEmpty());
        QCOMPARE(markerLines(marker), 1);
        // Served through the key, as a press of the registered hotkey is.
        QVERIFY(pressLaunches(QStringLiteral("ctrl+alt+5"), marker, 2));
    }

    // The window's own hotkey pressed before the window exists: Ctrl+Alt+Q
    // quits once it does.
    void quitPressedDuringStartUpQuits()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString marker = dir.filePath(QStringLiteral("marker"));
        const QString exe = programWithKey5(dir, marker);
        QVERIFY(!exe.isEmpty());
        HeldProgram program(dir.path());
        QVERIFY(program.start(exe));
        // The hotkeys are in place.
        QVERIFY(pressUntilLaunched(QStringLiteral("ctrl+alt+5"), marker));
        xdo({"key", "ctrl+alt+q"});
        program.releaseFonts();
        QVERIFY(program.app.waitForFinished(30000));
        QCOMPARE(program.app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.app.exitCode(), 0);
    }

    // A second start on the same configuration only asks the running copy
    // to show its window: it takes no hotkey, not even one the running copy
    // does not hold, while it waits for the answer.
    void secondStartLaunchesNothing()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString marker = dir.filePath(QStringLiteral("marker"));
        const QString probeMarker = dir.filePath(QStringLiteral("probe-marker"));
        const QString tool = dir.filePath(QStringLiteral("tool"));
        const QString probe = writeMarkerScript(dir.filePath(QStringLiteral("probe")), probeMarker, "launched");
        const QString exe = copyOfProgram(dir.path());
        QVERIFY(!exe.isEmpty());
        QVERIFY(writeConfig(dir.path(), {{"KeypadMain/Num5", {{"fullFilePath", tool}, {"shortcuts", "Alt|Ctrl"}}},
                                         {"KeypadMain/Num6", {{"fullFilePath", probe}, {"shortcuts", "Alt|Ctrl"}}}}));
        // The running copy: key 5's program is not there when it starts, so
        // that key is unbound for its run and Ctrl+Alt+5 is nobody's. It
        // answers a later start only once its window is built.
        HeldProgram first(dir.path());
        QVERIFY(first.start(exe));
        QVERIFY(pressUntilLaunched(QStringLiteral("ctrl+alt+6"), probeMarker));
        writeMarkerScript(tool, marker, "launched");

        QProcess second;
        second.setWorkingDirectory(dir.path());
        second.setProcessChannelMode(QProcess::MergedChannels);
        second.start(exe, QStringList());
        QVERIFY(second.waitForStarted(10000));
        // The second start waits for the running copy's answer.
        QVERIFY(waitFor([&] { return second.readAll().contains("Pellora already runs with this configuration"); },
                        20000));
        xdo({"key", "ctrl+alt+5"});
        int probes = markerLines(probeMarker);
        QVERIFY(pressLaunches(QStringLiteral("ctrl+alt+6"), probeMarker, ++probes));
        xdo({"key", "ctrl+alt+5"});

        first.releaseFonts();
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitCode(), 0);
        // The running copy has served its own key since: whatever the
        // second start could have launched would have been started by now.
        QVERIFY(pressLaunches(QStringLiteral("ctrl+alt+6"), probeMarker, ++probes));
        QCOMPARE(markerLines(marker), 0);
    }
};

QTEST_GUILESS_MAIN(TestEarlyHotkeysX11)
#include "tst_early_hotkeys_x11.moc"
