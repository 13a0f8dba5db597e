// Real launches on a freedesktop desktop: programs, scripts through the
// configured interpreter, documents, folders, addresses, desktop entries, the
// text editor and "open containing folder" reach real processes with exactly
// the path they were given, never through a shell.

#include "store/ConfigDocument.h"
#include "system/PlatformShell.h"
#include "keys/PushButton.h"
#include "store/QtXMLHelper.h"
#include "XdgSandbox.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QUrl>
#include <QtTest>

#include <cstdio>

namespace {

constexpr int launchTimeout = 30000;

const QStringList hostileNames{"plain",       "with blanks", "double\"quote", "single'quote",
                               "semi;colon",  "amp&ersand",  "pi|pe",         "$(touch pwned)",
                               "`touch pwned`", "-leading dash", "new\nline",   "中文 文件"};

} // namespace

// Stands in for the desktop's file manager on the test's private bus.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QList<QStringList> uris;
    QStringList startupIds;

public Q_SLOTS:
    void ShowItems(const QStringList &items, const QString &startupId)
    {
        uris << items;
        startupIds << startupId;
    }
};

class XdgLaunchTest : public QObject
{
    Q_OBJECT

public:
    explicit XdgLaunchTest(const XdgSandbox &sandbox)
        : sandbox(sandbox)
    {
    }

private:
    const XdgSandbox &sandbox;
    QString python;

    void noShellRan()
    {
        QVERIFY2(!QFile::exists(sandbox.filePath("work/pwned")), "a shell ran a command from a file name");
        QVERIFY2(!QFile::exists(sandbox.filePath("hostile/pwned")), "a shell ran a command from a file name");
    }

private Q_SLOTS:
    void initTestCase()
    {
        QProcess probe;
        probe.start("python3", {"-c", "import sys; sys.stdout.write(sys.executable)"});
        QVERIFY2(probe.waitForFinished(30000), "python3 is missing (see scripts/packages.sh)");
        python = QString::fromLocal8Bit(probe.readAllStandardOutput());
        QVERIFY2(QFileInfo(python).isExecutable(), qPrintable(python));

        setConfigFilePathOverride(sandbox.filePath("config.xml"));
        writeDefaultConfig();
        QtXMLHelper(configFilePath(), {"Python", "ScriptInterpreter"}).setNodeAttribute("path", python);
        QtXMLHelper(configFilePath(), {"Python", "ScriptInterpreter"}).setNodeAttribute("args", "-I");
        QVERIFY(QDir(sandbox.path()).mkpath("hostile"));
    }

    void init() { sandbox.clearMarkers(); }

    void cleanupTestCase() { setConfigFilePathOverride(QString()); }

    // Each kind of target, under names that a shell would take apart.
    void launch_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        for (const QString &name : hostileNames) {
            for (const char *kind : {"program", "exe", "script", "document", "folder"}) {
                const QByteArray label = (QString(kind) + ": " + name).toUtf8();
                QTest::newRow(label.constData()) << name << QString(kind);
            }
        }
    }

    void launch()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QString target = sandbox.filePath("hostile/" + name);
        QString marker;
        if (kind == "program" || kind == "exe") {
            // An executable file is started directly; ".exe" takes the
            // launcher's program branch, ".sh" the desktop's default action.
            target += kind == "program" ? ".sh" : ".exe";
            QVERIFY(XdgSandbox::writeExecutable(target, sandbox.programScript));
            marker = "program";
        } else if (kind == "script") {
            target += ".py";
            const QByteArray out = sandbox.markerPath("python").toUtf8();
            QVERIFY(XdgSandbox::write(target, "import os, sys\n"
                                              "out = '" + out + "'\n"
                                              "with open(out + '.tmp', 'wb') as f:\n"
                                              "    f.write(b''.join(os.fsencode(a) + b'\\0' for a in sys.argv))\n"
                                              "os.replace(out + '.tmp', out)\n"));
            marker = "python";
        } else if (kind == "document") {
            target += ".txt";
            QVERIFY(XdgSandbox::write(target, "Some text.\n"));
            marker = "opener";
        } else {
            QVERIFY(QDir().mkpath(target));
            marker = "opener";
        }

        PushButton::runScript(target);

        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(sandbox.markerPath(marker)), launchTimeout);
        QCOMPARE(sandbox.marker(marker), QStringList{target});
        noShellRan();
    }

    // An executable file that the system cannot run opens as a document.
    void executableDocument()
    {
        const QString notes = sandbox.filePath("hostile/notes with x bit.txt");
        QVERIFY(XdgSandbox::writeExecutable(notes, "Some text, no program.\n"));
        PushButton::runScript(notes);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(sandbox.markerPath("opener")), launchTimeout);
        QCOMPARE(sandbox.marker("opener"), QStringList{notes});
    }

    // A started program runs in a session of its own, detached from the
    // launcher (a terminal's hang-up does not reach it); once it has ended,
    // it does not stay behind as a zombie: it is reaped.
    void startedProgramIsDetachedAndReaped_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("directly") << "session.sh";
        QTest::newRow("program branch") << "session.exe";
    }
    void startedProgramIsDetachedAndReaped()
    {
        QFETCH(QString, name);
        const QString program = sandbox.filePath("work/" + name);
        const QByteArray out = sandbox.markerPath("session").toUtf8();
        // /proc/PID/stat: pid (name) state ppid pgrp session ...
        QVERIFY(XdgSandbox::writeExecutable(program, "#!/bin/sh\n"
                                                     "set -- $(cat /proc/$$/stat)\n"
                                                     "printf '%s\\0%s\\0' \"$1\" \"$6\" >'" + out + ".tmp'\n"
                                                     "mv '" + out + ".tmp' '" + out + "'\n"));
        PushButton::runScript(program);

        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(sandbox.markerPath("session")), launchTimeout);
        const QStringList ids = sandbox.marker("session");
        QCOMPARE(ids.size(), 2);
        QCOMPARE(ids.at(1), ids.at(0));
        QVERIFY(ids.at(0).toInt() != QCoreApplication::applicationPid());
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists("/proc/" + ids.at(0)), launchTimeout);
    }

    // A desktop entry starts the application it describes, with its Exec line
    // split by the entry's own rules: quotes group, shell syntax stays text.
    void desktopEntry()
    {
        const QString entry = sandbox.filePath("hostile/launch me 中文.desktop");
        QVERIFY(XdgSandbox::write(entry, "[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Launch Me\n"
                                         "Exec=" + sandbox.binPath("recorder").toUtf8()
                                             + " \"quoted arg\" plain 100%% %f %c ;$(touch\\spwned) `touch pwned`\n"));
        PushButton::runScript(entry);

        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(sandbox.markerPath("program")), launchTimeout);
        QCOMPARE(sandbox.marker("program"),
                 (QStringList{sandbox.binPath("recorder"), "quoted arg", "plain", "100%", "Launch Me", ";$(touch",
                              "pwned)", "`touch", "pwned`"}));
        noShellRan();
    }

    void webAddress()
    {
        const QString address = QStringLiteral("https://example.com/setup.exe?a=1&b=$(touch%20pwned)");
        PushButton::runScript(address);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(sandbox.markerPath("opener")), launchTimeout);
        QCOMPARE(sandbox.marker("opener"), QStringList{address});
        noShellRan();
    }

    // "编辑" opens the file in the default application of text/plain, even a
    // file of another type.
    void editFile()
    {
        const QString picture = sandbox.filePath("hostile/picture 'x' 中文.png");
        QVERIFY(XdgSandbox::write(picture, QByteArray::fromHex("89504e470d0a1a0a0000000d49484452")));
        PlatformShell::instance()->editFile(picture);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(sandbox.markerPath("opener")), launchTimeout);
        QCOMPARE(sandbox.marker("opener"), QStringList{picture});
    }

    // "打开所在文件夹" without a file manager on the bus opens the folder.
    void showItemWithoutFileManager()
    {
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        const QString item = sandbox.filePath("hostile/with blanks.txt");
        QVERIFY(XdgSandbox::write(item, "x\n"));
        PlatformShell::instance()->showItemInFolder(item);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(sandbox.markerPath("opener")), launchTimeout);
        QCOMPARE(sandbox.marker("opener"), QStringList{sandbox.filePath("hostile")});
    }

    // With one, it asks the file manager to show the item selected.
    void showItemWithFileManager_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("uri");
        QTest::newRow("blanks and Chinese") << "my file 中文.txt"
                                            << "hostile/my%20file%20%E4%B8%AD%E6%96%87.txt";
        QTest::newRow("shell syntax") << "a;b&c|$(d)`e`'f\".txt"
                                      << "hostile/a;b&c%7C$(d)%60e%60'f%22.txt";
        QTest::newRow("folder") << "some folder" << "hostile/some%20folder";
    }

    void showItemWithFileManager()
    {
        QFETCH(QString, name);
        QFETCH(QString, uri);
        const QString item = sandbox.filePath("hostile/" + name);
        if (name.contains('.'))
            QVERIFY(XdgSandbox::write(item, "x\n"));
        else
            QVERIFY(QDir().mkpath(item));

        FakeFileManager manager;
        QDBusConnection own = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "file-manager");
        QVERIFY(own.registerObject("/org/freedesktop/FileManager1", &manager, QDBusConnection::ExportAllSlots));
        QVERIFY(own.registerService("org.freedesktop.FileManager1"));

        PlatformShell::instance()->showItemInFolder(item);
        QTRY_COMPARE_WITH_TIMEOUT(manager.uris.size(), 1, launchTimeout);
        const QString expected = "file://" + QString::fromUtf8(QUrl::toPercentEncoding(sandbox.path(), "/")) + "/" + uri;
        QCOMPARE(manager.uris.first(), QStringList{expected});
        QCOMPARE(manager.startupIds.first(), QString(""));
        QCOMPARE(QUrl(expected).toLocalFile(), item);

        own.unregisterService("org.freedesktop.FileManager1");
        own.unregisterObject("/org/freedesktop/FileManager1");
        QDBusConnection::disconnectFromBus("file-manager");
    }
};

// A private session bus with no service files: nothing is started by
// activation, and a file manager is there only while a test registers one.
static bool startPrivateBus(QProcess &bus, const XdgSandbox &sandbox, QString *error)
{
    const QString config = sandbox.filePath("bus.conf");
    const QByteArray text =
        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        "<busconfig>\n"
        "  <type>session</type>\n"
        "  <listen>unix:path=" + sandbox.filePath("bus").toUtf8() + "</listen>\n"
        "  <auth>EXTERNAL</auth>\n"
        "  <policy context=\"default\">\n"
        "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
        "    <allow eavesdrop=\"true\"/>\n"
        "    <allow own=\"*\"/>\n"
        "  </policy>\n"
        "</busconfig>\n";
    if (!XdgSandbox::write(config, text)) {
        *error = "cannot write the bus configuration";
        return false;
    }
    bus.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    bus.start("dbus-daemon", {"--config-file=" + config, "--nofork", "--print-address=1"});
    if (!bus.waitForStarted(10000)) {
        *error = "dbus-daemon is missing (see scripts/packages.sh)";
        return false;
    }
    while (!bus.canReadLine()) {
        if (!bus.waitForReadyRead(10000)) {
            *error = "dbus-daemon gave no address";
            return false;
        }
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.readLine().trimmed());
    return true;
}

int main(int argc, char **argv)
{
    XdgSandbox sandbox;
    QString error;
    QProcess bus;
    if (!sandbox.setUp(&error) || !startPrivateBus(bus, sandbox, &error)) {
        std::fprintf(stderr, "tst_xdg_launch: %s\n", qPrintable(error));
        return 1;
    }
    QApplication app(argc, argv);
    XdgLaunchTest test(sandbox);
    const int failures = QTest::qExec(&test, argc, argv);
    bus.kill();
    bus.waitForFinished(10000);
    return failures;
}

#include "tst_xdg_launch.moc"
