// The flood of launches against the real program, driven as a user drives it:
// a key's hotkey pressed 2,000 times on the test's display, each press
// starting a program that keeps running, under a soft limit of 1,024
// descriptors. The running programs hold none of Pellora's descriptors, the
// configuration still reads and writes, and once they end none stays behind
// as a zombie.

#include "PelloraProgram.h"
#include "ProcessTable.h"
#include "ProgramFixture.h"
#include "WaitFor.h"
#include "XTools.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr int launches = 2000;

QString describe(const QStringList &children)
{
    return QStringLiteral("%1 children, %2 of them zombies")
        .arg(children.size())
        .arg(children.filter(QRegularExpression(QStringLiteral(" Z$"))).size());
}

// Gives a key an alias in the file as another program would: a new file in
// its place, which the running program has never seen.
bool setAliasFromOutside(const QString &config, const char *grid, int n, const QString &alias)
{
    QDomDocument doc = readDocument(config);
    QDomElement key = keyElement(doc, grid, n);
    if (key.isNull())
        return false;
    key.setAttribute("alias", alias);
    const QString next = config + QStringLiteral(".outside");
    QFile f(next);
    if (!f.open(QIODevice::WriteOnly) || f.write(doc.toByteArray(1)) <= 0)
        return false;
    f.close();
    return ::rename(QFile::encodeName(next).constData(), QFile::encodeName(config).constData()) == 0;
}

} // namespace

class LaunchFloodProgramTest : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    int hold = -1;

    // Running programs wait while the test holds the lock file.
    bool holdPrograms()
    {
        return flock(hold, LOCK_EX) == 0;
    }
    bool releasePrograms()
    {
        return flock(hold, LOCK_UN) == 0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // Pellora inherits the limit from this process.
        const QString limited = limitDescriptors(1024);
        QVERIFY2(limited.isEmpty(), qPrintable(limited));

        const QString lock = dir.filePath("hold");
        hold = ::open(QFile::encodeName(lock).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(hold >= 0);
        // Reaches every program Pellora starts through its environment.
        qputenv("LAUNCH_PROBE_WAIT", QFile::encodeName(lock));
        qunsetenv("LAUNCH_PROBE_OUT");
    }

    void cleanupTestCase()
    {
        if (hold >= 0)
            ::close(hold);
    }

    void hotkeyFloodCostsNothingWhileTheProgramsRun()
    {
        // A real program without a suffix: started directly, as a key starts it.
        const QString program = dir.filePath("keeps running");
        QVERIFY(QFile::copy(LAUNCH_PROBE_EXE, program));
        Pellora app(dir.filePath("app"));
        app.writeConfig(configDocument({{"KeypadMain/Num5", {{"fullFilePath", program}, {"shortcuts", "Alt|Ctrl"}}}},
                                       QStringLiteral("300,200,640,520")));
        QVERIFY(app.start());
        const qint64 pid = app.process.processId();
        QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
        QVERIFY(limits.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromLatin1(limits.readAll()).contains(QRegularExpression("Max open files\\s+1024\\s")));

        // The first launch sets up what every later one shares; the count
        // starts once it has ended.
        QVERIFY(holdPrograms());
        xdo({"key", "ctrl+alt+5"});
        QVERIFY2(waitFor([&] { return childProcesses(pid).size() == 1; }, 30000), qPrintable(describe(childProcesses(pid))));
        QVERIFY(releasePrograms());
        QVERIFY2(waitFor([&] { return childProcesses(pid).isEmpty(); }, 30000), qPrintable(describe(childProcesses(pid))));
        const int before = openDescriptors(pid);
        QVERIFY(before > 0);

        // Each a press and a release of its own: Pellora launches once per
        // press and ignores a held key's repeats.
        QVERIFY(holdPrograms());
        QStringList presses{"key", "--delay", "4"};
        for (int i = 0; i < launches; ++i)
            presses << "ctrl+alt+5";
        QProcess xdotool;
        xdotool.start(QStringLiteral("xdotool"), presses);
        QVERIFY(xdotool.waitForStarted(10000));
        // Polled with the event loop running, so that Pellora's log is read
        // and never fills its pipe.
        QVERIFY2(waitFor([&] { return xdotool.state() == QProcess::NotRunning; }, 300000), "xdotool did not end");
        QCOMPARE(xdotool.exitCode(), 0);
        // A program that ran out of descriptors launches no more: no use
        // waiting for the rest then.
        QVERIFY(waitFor([&] { return childProcesses(pid).size() >= launches || openDescriptors(pid) >= 1000; }, 300000));
        QVERIFY2(childProcesses(pid).size() == launches,
                 qPrintable(describe(childProcesses(pid)) + QStringLiteral(", %1 descriptors open; the log ends:\n")
                                                           .arg(openDescriptors(pid)) + app.log().right(1500)));
        QCOMPARE(openDescriptors(pid), before);

        // The configuration still reads and writes: another program changes
        // the file, then the key is renamed from its menu as a user renames
        // it. The file holds both: Pellora read it afresh before it wrote.
        QVERIFY(setAliasFromOutside(app.config(), "KeypadNumber", 9, QStringLiteral("set outside")));
        const QPoint key = app.keyCentre(false, 1, 1);
        const QStringList withoutMenu = windowsOf(pid);
        xdo({"mousemove", QString::number(key.x()), QString::number(key.y())});
        xdo({"click", "3"});
        QVERIFY2(!waitForNewWindow(pid, withoutMenu).isEmpty(), "the key's menu did not open");
        // "重命名" is the second item; the name is typed once the menu has closed.
        xdo({"key", "Down", "Down", "Return"});
        QVERIFY2(waitFor([&] { return windowsOf(pid) == withoutMenu; }), "the key's menu did not close");
        xdo({"type", "after the flood"});
        xdo({"key", "Return"});
        QVERIFY(waitFor([&] { return keyAttribute(app.config(), "KeypadMain", 5, "alias") == QStringLiteral("after the flood"); },
                        30000));
        QCOMPARE(keyAttribute(app.config(), "KeypadNumber", 9, "alias"), QStringLiteral("set outside"));
        // The hotkey still launches.
        xdo({"key", "ctrl+alt+5"});
        QVERIFY2(waitFor([&] { return childProcesses(pid).size() == launches + 1; }, 30000),
                 qPrintable(describe(childProcesses(pid))));
        QCOMPARE(openDescriptors(pid), before);

        // Every one ends and is reaped: no zombie, no child left.
        QVERIFY(releasePrograms());
        QVERIFY2(waitFor([&] { return childProcesses(pid).isEmpty(); }, 300000), qPrintable(describe(childProcesses(pid))));
        QCOMPARE(openDescriptors(pid), before);

        // And the program still answers its hotkeys.
        xdo({"key", "ctrl+alt+q"});
        QCOMPARE(app.waitExit(60000), 0);
        QCOMPARE(keyAttribute(app.config(), "KeypadMain", 5, "alias"), QStringLiteral("after the flood"));
    }
};

QTEST_MAIN(LaunchFloodProgramTest)
#include "tst_launch_flood_e2e.moc"
