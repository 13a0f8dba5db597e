// A key's launch options with real processes on a private X server: the
// arguments and the working folder reach the program byte for byte, and a
// running program's window is brought forward by a window manager instead
// of a second copy being started.

#include "keys/PushButton.h"
#include "store/ConfigDocument.h"
#include "store/QtXMLHelper.h"
#include "RecordingHotkeys.h"
#include "XTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include <csignal>
#include <sys/types.h>

namespace {

// The live processes running that executable.
QList<qint64> processesOf(const QString &executable)
{
    // Both sides of the comparison are resolved to canonical paths, so a symbolic link on the way
    // to the executable does not hide a match.
    const QString wanted = QFileInfo(executable).canonicalFilePath();
    QList<qint64> pids;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        // /proc also holds entries that are not processes, such as "self" and "meminfo"; only
        // names that parse as a number are pids.
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        // A process can end between the listing and this open, so a failure here skips the entry.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // The command name stands in parentheses and may itself contain spaces or parentheses, so
        // the state letter is found from the last ")". In "42 (a b) Z 1" that is index 7, and
        // index 9 holds "Z". A zombie has already ended and must not count as live.
        if (text.mid(text.lastIndexOf(')') + 2, 1) == "Z")
            continue;
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(entry)).canonicalFilePath() == wanted)
            pids << pid;
    }
    return pids;
}

QString activeWindow()
{
    // The trimmed output is a decimal window id, which the tests compare as text with windowOf()
    // and QString::number(winId()).
    return run(QStringLiteral("xdotool"), {"getactivewindow"}).trimmed();
}

QString windowOf(qint64 pid)
{
    // Only the first line is kept when several windows match. With no match the result is empty,
    // which the caller's polling takes as "not there yet".
    return run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--pid", QString::number(pid), "--name",
                                           "probe-window"})
        .trimmed()
        .section(QLatin1Char('\n'), 0, 0);
}

} // namespace

class LaunchOptionsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<RecordingHotkeys> hotkeys;
    QProcess windowManager;

    static void setAttr(const QString &name, const QString &value)
    {
        // The same key, number 5 with false, is the one shownKey() builds; the two must stay in
        // step. The tests write the attributes before they build the button.
        QtXMLHelper(configFilePath(), keyElementPath(false, 5)).setNodeAttribute(name, value);
    }
    // A copy of a test program under a name of the test's own.
    QString copyOf(const QString &built, const QString &name)
    {
        // The copy has a path of its own in this test's folder, so processesOf() cannot confuse
        // its processes with others started from the built program.
        const QString path = dir->filePath(name);
        QFile::copy(built, path);
        QFile::setPermissions(path, QFile::permissions(built) | QFile::ExeOwner);
        return path;
    }
    // The caller owns the returned window, and the button is its child and dies with it. On a null
    // return the window is already destroyed and *key dangles, so check the result before using
    // the key.
    static std::unique_ptr<QWidget> shownKey(PushButton **key)
    {
        std::unique_ptr<QWidget> window(new QWidget);
        window->setWindowTitle(QStringLiteral("key-window"));
        window->resize(200, 120);
        *key = new PushButton(false, 5, window.get());
        (*key)->setGeometry(10, 10, 180, 100);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            return nullptr;
        return window;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A window manager: it answers _NET_ACTIVE_WINDOW and keeps the
        // client list the key looks windows up in.
        windowManager.start(QStringLiteral("openbox"), {"--sm-disable"});
        QVERIFY(windowManager.waitForStarted(10000));
        // A started process is not yet a ready window manager, so this polls until the root window
        // carries the property by which one announces itself.
        QVERIFY2(QTest::qWaitFor(
                     [] {
                         return run(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"})
                             .contains(QLatin1String("window id"));
                     },
                     30000),
                 "the window manager did not start");
    }
    void cleanupTestCase()
    {
        windowManager.terminate();
        windowManager.waitForFinished(10000);
    }

    void init()
    {
        dir.reset(new QTemporaryDir);
        QVERIFY(dir->isValid());
        // The override has to come before writeDefaultConfig() so that the defaults land in this
        // test's own folder.
        setConfigFilePathOverride(dir->filePath("config"));
        writeDefaultConfig();
        hotkeys.reset(new RecordingHotkeys);
    }
    void cleanup()
    {
        hotkeys.reset();
        setConfigFilePathOverride(QString());
        // Programs started by a later test would otherwise inherit a report path from this one.
        qunsetenv("LAUNCH_PROBE_OUT");
    }

    void argumentsAndFolderReachTheProgramByteForByte_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("spaces and quotes")
            << "\"with space\" 'single \"double\" inside' \"say \\\"hi\\\"\"" 
            << QStringList{"with space", "single \"double\" inside", "say \"hi\""};
        // After C++ unescaping the line reads back\\slash 'C:\dir\' trail\\\\. Outside quotes each
        // pair of backslashes becomes one; inside single quotes they stay as they are, even right
        // before the closing quote.
        QTest::newRow("backslashes") << "back\\\\slash 'C:\\dir\\' trail\\\\\\\\"
                                     << QStringList{"back\\slash", "C:\\dir\\", "trail\\\\"};
        // The pair of quotes must arrive as an empty argument and not vanish.
        QTest::newRow("leading dash and empty") << "-dash --opt=1 ''" << QStringList{"-dash", "--opt=1", ""};
        QTest::newRow("non-ASCII") << "中文 \"名字 带空格\" émigré" << QStringList{"中文", "名字 带空格", "émigré"};
    }
    void argumentsAndFolderReachTheProgramByteForByte()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, expected);
        const QString probe = copyOf(QStringLiteral(LAUNCH_PROBE_EXE), QStringLiteral("probe"));
        const QString folder = dir->filePath(QStringLiteral("工作 folder"));
        QVERIFY(QDir().mkpath(folder));
        const QString report = dir->filePath("report");
        // Set before the click, because the launched program gets it through the environment it
        // inherits.
        qputenv("LAUNCH_PROBE_OUT", QFile::encodeName(report));
        setAttr("fullFilePath", probe);
        setAttr("arguments", line);
        setAttr("workingDirectory", folder);
        PushButton *key = nullptr;
        const auto window = shownKey(&key);
        QVERIFY(window);
        QTest::mouseClick(key, Qt::LeftButton);
        QVERIFY2(QTest::qWaitFor([&] { return QFile::exists(report); }, 30000), "the program did not start");
        QFile f(report);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // A NUL can never occur inside an argument, so splitting on it keeps spaces and quotes
        // intact.
        const QList<QByteArray> fields = f.readAll().split('\0');
        QList<QByteArray> arguments;
        QByteArray cwd;
        // Field 0 is skipped, and the arguments run up to the "pid=" field. A test row must
        // therefore not use an argument starting with "pid=", nor one with "cwd=", which the next
        // loop looks for in every field.
        for (int i = 1; i < fields.size(); ++i) {
            if (fields.at(i).startsWith("pid="))
                break;
            arguments << fields.at(i);
        }
        for (const QByteArray &field : fields)
            if (field.startsWith("cwd="))
                cwd = field.mid(4);
        QList<QByteArray> wanted;
        for (const QString &argument : expected)
            wanted << argument.toUtf8();
        QCOMPARE(arguments, wanted);
        QCOMPARE(cwd, folder.toUtf8());
    }

    void aRunningProgramIsBroughtForwardNotStartedAgain()
    {
        const QString program = copyOf(QStringLiteral(PROBE_WINDOW_EXE), QStringLiteral("probe-window"));
        setAttr("fullFilePath", program);
        setAttr("bringForward", "1");
        PushButton *key = nullptr;
        const auto window = shownKey(&key);
        QVERIFY(window);
        const QString keyWindow = QString::number(window->winId());

        // Not running: it starts.
        QTest::mouseClick(key, Qt::LeftButton);
        QList<qint64> running;
        QString probeWindow;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         running = processesOf(program);
                         // Exactly one process must be running before its window is looked up;
                         // otherwise the empty id keeps the wait going.
                         probeWindow = running.size() == 1 ? windowOf(running.first()) : QString();
                         return !probeWindow.isEmpty();
                     },
                     30000),
                 "the program's window did not appear");
        // Another window active, then the key: the program's comes forward.
        xdo({"windowactivate", keyWindow});
        // Without this wait the program's window might still be the active one, and the check
        // after the click would pass without the key having done anything.
        QVERIFY2(QTest::qWaitFor([&] { return activeWindow() == keyWindow; }, 20000), qPrintable(activeWindow()));
        QTest::mouseClick(key, Qt::LeftButton);
        QVERIFY2(QTest::qWaitFor([&] { return activeWindow() == probeWindow; }, 20000),
                 qPrintable(activeWindow() + " is active, not " + probeWindow));
        // The same pid as before shows that no second copy was started and the first was not
        // replaced.
        QCOMPARE(processesOf(program), running);

        // Gone: the next press starts it again.
        ::kill(pid_t(running.first()), SIGTERM);
        // processesOf() leaves out zombies, so this holds as soon as the program has ended, reaped
        // or not. Clicking earlier could still find the old process.
        QVERIFY(QTest::qWaitFor([&] { return processesOf(program).isEmpty(); }, 20000));
        QTest::mouseClick(key, Qt::LeftButton);
        QVERIFY2(QTest::qWaitFor([&] { return processesOf(program).size() == 1; }, 30000),
                 "the program did not start again");
        ::kill(pid_t(processesOf(program).first()), SIGTERM);
    }
};

QTEST_MAIN(LaunchOptionsTest)
#include "tst_launch_options.moc"
