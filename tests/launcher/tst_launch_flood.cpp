// A flood of launches of a program that keeps running, under a soft limit of
// 1,024 descriptors: the running programs hold none of ours, the
// configuration still reads and writes, and once they end none stays behind
// as a zombie.

#include "store/ConfigDocument.h"
#include "keys/Launcher.h"
#include "keys/PushButton.h"
#include "store/QtXMLHelper.h"
#include "ProcessTable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr int launches = 2000;

} // namespace

class LaunchFloodTest : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;
    QString program;
    int hold = -1;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(tmp.isValid());
        const QString limited = limitDescriptors(1024);
        QVERIFY2(limited.isEmpty(), qPrintable(limited));

        setConfigFilePathOverride(tmp.filePath("config"));
        writeDefaultConfig();
        // A real program without a suffix: launched as a key launches it.
        program = tmp.filePath("keeps running");
        QVERIFY(QFile::copy(LAUNCH_PROBE_EXE, program));
        qunsetenv("LAUNCH_PROBE_OUT");
        qunsetenv("LAUNCH_PROBE_WAIT");
    }

    void cleanupTestCase()
    {
        if (hold >= 0)
            ::close(hold);
        setConfigFilePathOverride(QString());
    }

    void runningProgramsCostNoDescriptors()
    {
        // The first launch sets up what every later one shares.
        Launcher::instance()->launch(ConfigStore::KeyBinding(program));
        QTRY_VERIFY_WITH_TIMEOUT(childProcesses(getpid()).isEmpty(), 30000);
        const int before = openDescriptors(getpid());

        // The programs run until this lock is let go: they cannot end early,
        // however slowly this machine starts them.
        const QString lock = tmp.filePath("hold");
        hold = ::open(QFile::encodeName(lock).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(hold >= 0);
        QVERIFY(flock(hold, LOCK_EX) == 0);
        qputenv("LAUNCH_PROBE_WAIT", QFile::encodeName(lock));
        const int withLock = openDescriptors(getpid());
        QCOMPARE(withLock, before + 1);

        for (int i = 0; i < launches; ++i)
            Launcher::instance()->launch(ConfigStore::KeyBinding(program));
        // Counted first: without a descriptor left, nothing else can be.
        QCOMPARE(openDescriptors(getpid()), withLock);
        QCOMPARE(childProcesses(getpid()).size(), launches);

        // The configuration still reads and writes, also in the file itself.
        QtXMLHelper(configFilePath(), keyElementPath(false, 5)).setNodeAttribute("alias", "after the flood");
        QCOMPARE(QtXMLHelper(configFilePath(), keyElementPath(false, 5)).nodeAttribute("alias"),
                 QString("after the flood"));
        QFile file(configFilePath());
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.errorString()));
        QVERIFY(file.readAll().contains("after the flood"));
        file.close();

        QVERIFY(flock(hold, LOCK_UN) == 0);
        ::close(hold);
        hold = -1;
        qunsetenv("LAUNCH_PROBE_WAIT");
        // Every one ends and is reaped: no zombie, no child left.
        QTRY_VERIFY_WITH_TIMEOUT(childProcesses(getpid()).isEmpty(), 120000);
        QCOMPARE(openDescriptors(getpid()), before);
    }
};

QTEST_GUILESS_MAIN(LaunchFloodTest)
#include "tst_launch_flood.moc"
