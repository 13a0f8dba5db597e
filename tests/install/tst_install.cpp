// The Debian package as a user gets it: installed with apt-get, started from
// /usr/bin by root and by an ordinary user, removed again.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The account is used by number in setpriv, chown and the owner check, so no name has to be looked
// up.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
const QString kProgram = QStringLiteral("/usr/bin/pellora");
const QString kBesideProgram = QStringLiteral("/usr/bin/config");
// Says that the folder holding the program cannot be written to. The ordinary user's run must not
// log it.
const QString kNotice = QStringLiteral("程序所在的文件夹不能写入");

// Runs a command to its end and returns its standard output and errors as one text. exitCode gets
// the command's own code, or -1 when it did not start, crashed or ran past the timeout, so a
// caller testing for 0 catches those cases too.
QString run(const QString &program, const QStringList &args, int *exitCode = nullptr, int timeout = 300000)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Package scripts must not stop to ask a question, as nobody is there to answer it.
    env.insert(QStringLiteral("DEBIAN_FRONTEND"), QStringLiteral("noninteractive"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    const bool done = p.waitForStarted(10000) && p.waitForFinished(timeout);
    if (exitCode)
        *exitCode = done && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

// dpkg-query fails for a package it has never heard of. One that was removed but left
// configuration files behind is still known, as "deinstall ok config-files"; only "install ok
// installed" holds the words looked for here.
bool packageInstalled()
{
    int code = 0;
    const QString status = run(QStringLiteral("dpkg-query"), {"-W", "-f=${Status}", "pellora"}, &code);
    return code == 0 && status.contains(QStringLiteral("ok installed"));
}

// Waits up to 300 seconds for another package manager to release the lock instead of failing at
// once, and answers yes to the prompts.
QString aptGet(const QStringList &args, int *exitCode)
{
    return run(QStringLiteral("apt-get"), QStringList{"-o", "DPkg::Lock::Timeout=300", "-y"} + args, exitCode);
}

// The installed program, started from /usr/bin with a home folder of its own.
struct Installed
{
    QProcess process;
    // Collects what has been read so far, because each read empties the buffer of the process.
    QString log;

    // Returns true once the program shows a window. After false the process may still be running;
    // the destructor ends it. The caller must have made home and its runtime folder beforehand.
    bool start(const QString &home, bool asNobody)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        // The user's own configuration folder: ~/.config, as a desktop leaves it.
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(home);
        // setpriv replaces itself with the program, so the process id stays the same and window()
        // can search by it in both cases.
        if (asNobody)
            process.start(QStringLiteral("setpriv"),
                          {QStringLiteral("--reuid=%1").arg(kNobody), QStringLiteral("--regid=%1").arg(kNogroup),
                           QStringLiteral("--clear-groups"), QStringLiteral("--"), kProgram});
        else
            process.start(kProgram, QStringList());
        if (!process.waitForStarted(10000))
            return false;
        if (!QTest::qWaitFor([this] { return !window().isEmpty(); }, 30000)) {
            qWarning("the program showed no window; its log ends:\n%s", qPrintable(readLog().right(3000)));
            return false;
        }
        return true;
    }
    // With --all a window must match every condition, not just one. Only the first id found is
    // kept, and the result is empty while there is none, which is what start() polls for.
    QString window() const
    {
        return run(QStringLiteral("xdotool"), {"search", "--all", "--onlyvisible", "--pid",
                                               QString::number(process.processId()), "--name", ".*"})
            .section(QLatin1Char('\n'), 0, 0)
            .trimmed();
    }
    // Ctrl+Alt+Q, as the user quits.
    bool quit()
    {
        run(QStringLiteral("xdotool"), {"key", "--window", window(), "ctrl+alt+q"});
        const bool ended = process.waitForFinished(15000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
        // Reads what was written while shutting down, so that log is complete when the test looks
        // at it.
        readLog();
        return ended;
    }
    QString readLog()
    {
        log += QString::fromUtf8(process.readAllStandardError());
        return log;
    }
    // A failed check returns from the test function at once, possibly before quit(); the program
    // must not outlive it.
    ~Installed()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

} // namespace

class TestInstall : public QObject
{
    Q_OBJECT

    QString marker = QStringLiteral(PELLORA_DEB_DIR "/installed-by-test");
    bool besideProgramBefore = false;

    // Whatever happened, the machine is left as it was found.
    void removeWhatWasInstalled()
    {
        // The marker is written just before apt-get runs, so without it this test has installed
        // nothing.
        if (!QFileInfo::exists(marker))
            return;
        if (packageInstalled()) {
            int code = 0;
            const QString out = aptGet({"remove", "pellora"}, &code);
            if (code != 0)
                qWarning("apt-get remove pellora failed:\n%s", qPrintable(out));
        }
        if (!besideProgramBefore)
            QFile::remove(kBesideProgram);
        // If the removal failed, the marker stays, and the next run still knows the package as the
        // test's own.
        if (!packageInstalled())
            QFile::remove(marker);
    }

private slots:
    void initTestCase()
    {
        if (geteuid() != 0)
            QSKIP("installing a package needs root");
        // A package together with the marker was left by an earlier run that did not finish, so
        // the test goes on and installs over it.
        if (packageInstalled() && !QFileInfo::exists(marker))
            QSKIP("a pellora package is installed on this machine; it is left alone");
        besideProgramBefore = QFileInfo::exists(kBesideProgram);
    }

    void cleanupTestCase() { removeWhatWasInstalled(); }

    void installRunRemove()
    {
        const QStringList debs = QDir(QStringLiteral(PELLORA_DEB_DIR)).entryList({QStringLiteral("pellora_*.deb")});
        // With two packages in the folder it would be unclear which one is tested.
        QCOMPARE(debs.size(), 1);
        const QString deb = QStringLiteral(PELLORA_DEB_DIR "/") + debs.first();

        QFile mark(marker);
        QVERIFY(mark.open(QIODevice::WriteOnly));
        if (!besideProgramBefore)
            mark.write("remove /usr/bin/config\n");
        mark.close();
        int code = 0;
        QString out = aptGet({"install", deb}, &code);
        QVERIFY2(code == 0, qPrintable(out));
        QVERIFY(packageInstalled());
        QVERIFY(QFileInfo(kProgram).isExecutable());
        QVERIFY(QFileInfo::exists(QStringLiteral("/usr/share/applications/pellora.desktop")));
        QVERIFY(QFileInfo::exists(QStringLiteral("/usr/share/icons/hicolor/256x256/apps/pellora.png")));

        QTemporaryDir homes;
        QVERIFY(homes.isValid());
        // A temporary folder is open to its owner only. The ordinary user has to pass through it
        // to reach the home folder inside.
        QVERIFY(QFile::setPermissions(homes.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                        | QFile::ReadOther | QFile::ExeOther));

        // Root could write beside the program, and still keeps its settings
        // in its own folder.
        const QString rootHome = homes.path() + QStringLiteral("/root");
        QVERIFY(QDir().mkpath(rootHome + QStringLiteral("/runtime")));
        const QString rootConfig = rootHome + QStringLiteral("/.config/pellora/config");
        {
            Installed app;
            QVERIFY(app.start(rootHome, false));
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(rootConfig).size() > 0, 10000);
            QVERIFY(app.quit());
            QVERIFY2(!QFileInfo::exists(kBesideProgram) || besideProgramBefore,
                     "the installed program wrote a configuration beside itself in /usr/bin");
        }

        // An ordinary user: the per-user file from the first start, and
        // nothing to be told.
        const QString home = homes.path() + QStringLiteral("/user");
        QVERIFY(QDir().mkpath(home + QStringLiteral("/runtime")));
        for (const QString &path : {home, home + QStringLiteral("/runtime")}) {
            // Root made these folders, so they are handed over before the program starts as the
            // other user.
            QCOMPARE(::chown(QFile::encodeName(path).constData(), kNobody, kNogroup), 0);
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0700), 0);
        }
        const QString config = home + QStringLiteral("/.config/pellora/config");
        {
            Installed app;
            QVERIFY(app.start(home, true));
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(config).size() > 0, 10000);
            QVERIFY(app.quit());
            QVERIFY2(!app.log.contains(kNotice), qPrintable(app.log.right(3000)));
        }
        QFile written(config);
        QVERIFY(written.open(QIODevice::ReadOnly));
        const QByteArray settings = written.readAll();
        QVERIFY(settings.contains("<Application"));
        QCOMPARE(QFileInfo(config).ownerId(), kNobody);

        // Removed: the program goes, the user's settings stay.
        out = aptGet({"remove", "pellora"}, &code);
        QVERIFY2(code == 0, qPrintable(out));
        QVERIFY(!packageInstalled());
        QVERIFY(!QFileInfo::exists(kProgram));
        QVERIFY(!QFileInfo::exists(QStringLiteral("/usr/share/applications/pellora.desktop")));
        // Opened afresh by its path, because a handle kept open could still read a file that had
        // been deleted.
        written.close();
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), settings);
    }
};

QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
