// A flood of launches of a program that keeps running, under a soft limit of
// 1,024 descriptors: the running programs hold none of ours, the
// configuration still reads and writes, and once they end none stays behind
// as a zombie.

#include "store/ConfigDocument.h"
#include "keys/PushButton.h"
#include "store/QtXMLHelper.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr int launches = 2000;

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

// The processes whose parent is this one, zombies included.
QStringList childProcesses()
{
    const QString self = QString::number(getpid());
    QStringList out;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : entries) {
        if (!pid.front().isDigit())
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // pid (name) state ppid ...
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields.at(1) == self.toLatin1())
            out << pid + QLatin1Char(' ') + QString::fromLatin1(fields.at(0));
    }
    return out;
}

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
        rlimit limit{};
        QVERIFY(getrlimit(RLIMIT_NOFILE, &limit) == 0);
        QVERIFY2(limit.rlim_max >= 1024, "the hard limit of descriptors is below 1024");
        limit.rlim_cur = 1024;
        QVERIFY(setrlimit(RLIMIT_NOFILE, &limit) == 0);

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
        PushButton::runScript(program);
        QTRY_VERIFY_WITH_TIMEOUT(childProcesses().isEmpty(), 30000);
        const int before = openDescriptors();

        // The programs run until this lock is let go: they cannot end early,
        // however slowly this machine starts them.
        const QString lock = tmp.filePath("hold");
        hold = ::open(QFile::encodeName(lock).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(hold >= 0);
        QVERIFY(flock(hold, LOCK_EX) == 0);
        qputenv("LAUNCH_PROBE_WAIT", QFile::encodeName(lock));
        const int withLock = openDescriptors();
        QCOMPARE(withLock, before + 1);

        for (int i = 0; i < launches; ++i)
            PushButton::runScript(program);
        // Counted first: without a descriptor left, nothing else can be.
        QCOMPARE(openDescriptors(), withLock);
        QCOMPARE(childProcesses().size(), launches);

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
        QTRY_VERIFY_WITH_TIMEOUT(childProcesses().isEmpty(), 120000);
        QCOMPARE(openDescriptors(), before);
    }
};

QTEST_GUILESS_MAIN(LaunchFloodTest)
#include "tst_launch_flood.moc"
