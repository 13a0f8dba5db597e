// Real launches on a freedesktop desktop: programs, scripts through the
// configured interpreter, documents, folders, addresses, desktop entries, the
// text editor and "open containing folder" reach real processes with exactly
// the path they were given, never through a shell.

#include "store/ConfigDocument.h"
#include "system/PlatformShell.h"
#include "keys/Launcher.h"
#include "keys/PushButton.h"
#include "store/QtXMLHelper.h"
#include "system/UserNotice.h"
#include "LogCapture.h"
#include "XdgSandbox.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QSignalSpy>
#include <QUrl>
#include <QtTest>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// An upper bound in milliseconds, not a delay: the QTRY macros poll and go on as soon as their
// condition holds, so a generous value costs time only when a launch fails.
constexpr int launchTimeout = 30000;

// launch_data() crosses these 12 names with six kinds of target, giving 72 rows. The two entries
// with touch would create a file called pwned if a shell expanded them, which is what noShellRan()
// looks for. No name may contain a slash, since each is used as a single path component.
const QStringList hostileNames{"plain",       "with blanks", "double\"quote", "single'quote",
                               "semi;colon",  "amp&ersand",  "pi|pe",         "$(touch pwned)",
                               "`touch pwned`", "-leading dash", "new\nline",   "中文 文件"};

// The key=value fields of a probe report, and its arguments under "argv".
QMap<QString, QString> probeReport(const QStringList &fields)
{
    QMap<QString, QString> report;
    QStringList argv;
    for (const QString &field : fields) {
        // Only an equals sign after at least one character makes a key, so "sid=41" gives the key
        // "sid", while "--edit" and "=x" give an empty key and count as arguments. The value is
        // everything after the first equals sign, later ones included.
        const int equals = field.indexOf(QLatin1Char('='));
        const QString key = equals > 0 ? field.left(equals) : QString();
        // An argument with some other key, such as "a=b", stays an argument. One that begins with
        // a listed key, such as "cwd=x", would be read as a field, so tests should not pass such
        // arguments to the probe.
        if (QStringList{"pid", "sid", "stdin", "tty", "fds", "terminal", "cwd"}.contains(key))
            report.insert(key, field.mid(equals + 1));
        else
            argv << field;
    }
    // The program's own path comes first, so a probe started with one argument yields
    // "path\nargument". A newline inside an argument looks the same as a boundary between two.
    report.insert("argv", argv.join(QLatin1Char('\n')));
    return report;
}

} // namespace

// Stands in for the desktop's file manager on the test's private bus.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // Each call appends one entry here and one to startupIds, so equal indexes belong to the same
    // call.
    QList<QStringList> uris;
    QStringList startupIds;

public Q_SLOTS:
    // Qt exports this slot as a bus method, taking the method's name and argument types from the
    // declaration. Renaming it or changing a parameter would stop calls from reaching it. It runs
    // from the test's event loop, which turns while a QTRY macro waits.
    void ShowItems(const QStringList &items, const QString &startupId)
    {
        uris << items;
        startupIds << startupId;
    }
};

// Qt Test runs the private slots and feeds each one the rows of the slot with the same name plus
// "_data". The tests share one pattern: prepare a target, launch it, wait for a marker file and
// compare the arguments noted there. The marker's name tells who was reached: "program", "probe"
// and "python" stand for things that ran, "opener" for the default application.
class XdgLaunchTest : public QObject
{
    Q_OBJECT

public:
    explicit XdgLaunchTest(const XdgSandbox &sandbox)
        : sandbox(sandbox)
    {
    }

private:
    // Owned by main(), where it is declared before the test object and therefore outlives it.
    const XdgSandbox &sandbox;
    QString python;

    // A relative touch creates its file in whatever directory the shell runs in, hence the two
    // places. A failing QVERIFY2 returns only from this helper, so the calling test is marked as
    // failed but runs on.
    void noShellRan()
    {
        QVERIFY2(!QFile::exists(sandbox.filePath("work/pwned")), "a shell ran a command from a file name");
        QVERIFY2(!QFile::exists(sandbox.filePath("hostile/pwned")), "a shell ran a command from a file name");
    }

private Q_SLOTS:
    void initTestCase()
    {
        QProcess probe;
        // The interpreter reports its own full path, so the configuration does not depend on a
        // search by name. sys.stdout.write adds no newline, which lets the output be used as a
        // path unchanged.
        probe.start("python3", {"-c", "import sys; sys.stdout.write(sys.executable)"});
        // The wait also returns false when the process could not start at all, so a missing
        // interpreter ends here with the hint.
        QVERIFY2(probe.waitForFinished(30000), "python3 is missing (see scripts/packages.sh)");
        python = QString::fromLocal8Bit(probe.readAllStandardOutput());
        QVERIFY2(QFileInfo(python).isExecutable(), qPrintable(python));

        // The override goes in before the default configuration is written and the interpreter is
        // set in it, so that these writes go to the sandbox's file.
        setConfigFilePathOverride(sandbox.filePath("config.xml"));
        writeDefaultConfig();
        QtXMLHelper(configFilePath(), {"Python", "ScriptInterpreter"}).setNodeAttribute("path", python);
        // Python consumes this option itself and leaves it out of sys.argv, so the script rows of
        // launch() still expect the script's path alone. Isolated mode also keeps PYTHON variables
        // and the user's site packages from influencing the run.
        QtXMLHelper(configFilePath(), {"Python", "ScriptInterpreter"}).setNodeAttribute("args", "-I");
        QVERIFY(QDir(sandbox.path()).mkpath("hostile"));
    }

    // Qt Test calls this before every data row, not just once per test. A marker left by the
    // previous row would satisfy the next wait at once and be compared with the wrong target.
    void init() { sandbox.clearMarkers(); }

    void cleanupTestCase() { setConfigFilePathOverride(QString()); }

    // Each kind of target, under names that a shell would take apart.
    void launch_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        for (const QString &name : hostileNames) {
            for (const char *kind : {"program", "elf", "exe", "script", "document", "folder"}) {
                // The kind in front keeps the labels unique, because each name appears once per
                // kind.
                const QByteArray label = (QString(kind) + ": " + name).toUtf8();
                QTest::newRow(label.constData()) << name << QString(kind);
            }
        }
    }

    void launch()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        // Each kind but the folder appends its own suffix, so the rows of one name do not collide:
        // "plain" is the folder, beside "plain.sh", "plain.exe", "plain program", "plain.py" and
        // "plain.txt".
        QString target = sandbox.filePath("hostile/" + name);
        QString marker;
        if (kind == "program" || kind == "exe") {
            // An executable file is started directly; ".exe" takes the
            // launcher's program branch, ".sh" the desktop's default action.
            target += kind == "program" ? ".sh" : ".exe";
            QVERIFY(XdgSandbox::writeExecutable(target, sandbox.programScript));
            marker = "program";
        } else if (kind == "elf") {
            // A real program without a suffix: the desktop's default action
            // starts it.
            target += " program";
            // QFile::copy refuses to overwrite, so a file left from an earlier run has to go
            // first. The copy keeps the permissions of the source, and with them the execute bit.
            QFile::remove(target);
            QVERIFY(QFile::copy(LAUNCH_PROBE_EXE, target));
            marker = "probe";
        } else if (kind == "script") {
            target += ".py";
            const QByteArray out = sandbox.markerPath("python").toUtf8();
            // The script writes to a temporary name and then renames it, so once the marker exists
            // it is complete. Arguments end in a zero byte because a file name may hold a newline,
            // and os.fsencode gives back the name's original bytes. The marker path sits in a
            // single-quoted Python literal and so must contain no quote or backslash.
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

        Launcher::instance()->launch(ConfigStore::KeyBinding(target));

        // The launched process writes its marker in its own time, so the result has to be polled
        // for after launch() returns.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(sandbox.markerPath(marker)), launchTimeout);
        // The probe's marker also holds its process details, so only the arguments are compared.
        // In both branches the target must be the sole entry: an extra argument, or a name split
        // at a blank, fails the comparison.
        if (marker == "probe")
            QCOMPARE(probeReport(sandbox.marker(marker)).value("argv"), target);
        else
            QCOMPARE(sandbox.marker(marker), QStringList{target});
        noShellRan();
    }

    // Only a real program runs: a document opens with its default
    // application even with the execute bit (files from FAT and NTFS sticks
    // carry it), and a script without the bit is only text.
    void documentsOpenWhateverTheirBits_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("executeBit");
        QTest::newRow("text with the execute bit") << "notes with x bit.txt" << QByteArray("Some text.\n") << true;
        QTest::newRow("picture with the execute bit")
            << "photo with x bit.png" << QByteArray::fromHex("89504e470d0a1a0a0000000d49484452") << true;
        // Running this content would leave a pwned file, so the row can tell a script that was
        // executed from one that was merely opened.
        QTest::newRow("script without the execute bit")
            << "script without x bit.txt" << QByteArray("#!/bin/sh\ntouch pwned\n") << false;
        // What the extension says comes first: a script named as a picture
        // or a text is never run.
        QTest::newRow("picture that is a script, with the execute bit")
            << "holiday.jpg" << QByteArray("#!/bin/sh\ntouch pwned\n") << true;
        QTest::newRow("text that is a script, with the execute bit")
            << "read me.txt" << QByteArray("#!/bin/sh\ntouch pwned\n") << true;
    }

    void documentsOpenWhateverTheirBits()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, executeBit);
        const QString path = sandbox.filePath("hostile/" + name);
        QVERIFY(executeBit ? XdgSandbox::writeExecutable(path, content) : XdgSandbox::write(path, content));
        // Created before the launch so that messages logged during the call are captured too.
        LogCapture log;
        Launcher::instance()->launch(ConfigStore::KeyBinding(path));
        // Waiting for either outcome ends the wait quickly when the script is wrongly run, and the
        // next check then names the cause instead of a timeout.
        QTRY_VERIFY_WITH_TIMEOUT(
            QFile::exists(sandbox.markerPath("opener")) || QFile::exists(sandbox.filePath("work/pwned")), launchTimeout);
        noShellRan();
        QCOMPARE(sandbox.marker("opener"), QStringList{path});
        // Never tried as a program first, which the user would read as a
        // failure.
        QVERIFY2(!log.contains("[ERROR]"), qPrintable(log.all().join('\n')));
        // Looks a second time because a script started alongside the opener could write its file
        // later than the opener's marker.
        noShellRan();
    }

    // A started program runs in a session of its own, so it has no
    // controlling terminal of ours, reads /dev/null instead of our standard
    // input, holds none of our descriptors, and is reaped once it ends.
    void startedProgramIsDetachedAndReaped_data()
    {
        // The first column selects the target to build and becomes part of its file name. The
        // second is the value expected in the probe's "terminal" field, which is empty when no
        // terminal is involved.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("terminal");
        QTest::newRow("directly") << "direct" << "";
        QTest::newRow("program branch") << "exe" << "";
        QTest::newRow("desktop entry") << "entry" << "";
        QTest::newRow("desktop entry in a terminal") << "terminal entry" << "-e";
    }
    void startedProgramIsDetachedAndReaped()
    {
        QFETCH(QString, how);
        QFETCH(QString, terminal);
        // What a careless start would hand on: our standard input (a pipe
        // here) and a descriptor opened without close-on-exec.
        int input[2];
        // Neither pipe() nor dup() sets close-on-exec, so both pipe ends and the saved input are
        // inheritable as well, and the check of the probe's descriptors covers them along with the
        // one opened below.
        QVERIFY(::pipe(input) == 0);
        const int savedInput = ::dup(STDIN_FILENO);
        QVERIFY(::dup2(input[0], STDIN_FILENO) == STDIN_FILENO);
        const int leaked = ::open("/dev/null", O_RDONLY);
        // The later check accepts descriptors 0 to 2, so a leaked one with such a number would go
        // unnoticed.
        QVERIFY(leaked > 2);

        QString target;
        if (how == "direct" || how == "exe") {
            // Gives "work/probe direct" without a suffix and "work/probe exe.exe" with one, so the
            // two rows take different branches of the launcher.
            target = sandbox.filePath("work/probe " + how + (how == "exe" ? ".exe" : ""));
            QFile::remove(target);
            QVERIFY(QFile::copy(LAUNCH_PROBE_EXE, target));
        } else {
            target = sandbox.filePath("work/" + how + ".desktop");
            // The entry lies outside the applications folders, where it runs only with the execute
            // bit, as desktopEntryTrust() checks.
            QVERIFY(XdgSandbox::writeExecutable(target, "[Desktop Entry]\nType=Application\nName=Probe\nExec="
                                                            + QByteArray(LAUNCH_PROBE_EXE) + " an-argument\n"
                                                            + (terminal.isEmpty() ? "" : "Terminal=true\n")));
        }
        // The launch has to happen while the pipe is standard input and the extra descriptors are
        // open. They are put back before the first check of the outcome, so a failure there does
        // not leave the following tests with the pipe as input.
        Launcher::instance()->launch(ConfigStore::KeyBinding(target));

        ::dup2(savedInput, STDIN_FILENO);
        ::close(savedInput);
        ::close(input[0]);
        ::close(input[1]);
        ::close(leaked);

        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(sandbox.markerPath("probe")), launchTimeout);
        const QMap<QString, QString> report = probeReport(sandbox.marker("probe"));
        // A process that leads its own session has a session id equal to its process id; one left
        // in the launcher's session would report the launcher's session id.
        QCOMPARE(report.value("sid"), report.value("pid"));
        QCOMPARE(report.value("tty"), QString("0"));
        QCOMPARE(report.value("stdin"), QString("/dev/null"));
        // A report of "0,1,2" passes, while "0,1,2,7" fails at 7.
        for (const QString &fd : report.value("fds").split(',', Qt::SkipEmptyParts))
            QVERIFY2(fd.toInt() <= 2, qPrintable("descriptor " + fd + " was handed on"));
        QCOMPARE(report.value("terminal"), terminal);
        QVERIFY(report.value("pid").toInt() != QCoreApplication::applicationPid());
        // An ended process keeps its /proc entry as a zombie until its parent collects it, so the
        // entry's disappearance shows both that the probe ended and that it was reaped.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists("/proc/" + report.value("pid")), launchTimeout);
    }

    // What the desktop's opener starts does not read our standard input
    // either: a document, a folder, an address.
    void openerDoesNotShareOurInput_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("document") << "hostile/input check.txt";
        QTest::newRow("folder") << "hostile/input check folder";
        QTest::newRow("address") << "https://example.com/input";
    }

    void openerDoesNotShareOurInput()
    {
        QFETCH(QString, target);
        // File targets are given relative to the sandbox and made absolute here; the address must
        // stay exactly as written, since it is compared with what the opener receives.
        if (!target.startsWith("https:")) {
            target = sandbox.filePath(target);
            QVERIFY(target.endsWith(".txt") ? XdgSandbox::write(target, "x\n") : QDir().mkpath(target));
        }
        int input[2];
        QVERIFY(::pipe(input) == 0);
        const int savedInput = ::dup(STDIN_FILENO);
        QVERIFY(::dup2(input[0], STDIN_FILENO) == STDIN_FILENO);
        Launcher::instance()->launch(ConfigStore::KeyBinding(target));
        ::dup2(savedInput, STDIN_FILENO);
        ::close(savedInput);
        ::close(input[0]);
        ::close(input[1]);

        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(sandbox.markerPath("opener")), launchTimeout);
        QCOMPARE(sandbox.marker("opener"), QStringList{target});
        // This file is read without a wait of its own, so the opener has to note its input before
        // it writes the "opener" marker.
        QFile noted(sandbox.markerPath("opener-input"));
        QVERIFY(noted.open(QIODevice::ReadOnly));
        QCOMPARE(noted.readAll().trimmed(), QByteArray("/dev/null"));
    }

    // A desktop entry starts the application it describes, with its Exec line
    // split by the entry's own rules: quotes group, shell syntax stays text.
    void desktopEntry()
    {
        const QString entry = sandbox.filePath("hostile/launch me 中文.desktop");
        // The quoted words stay one argument, "100%%" becomes "100%", "%f" vanishes because no
        // file is passed, and "%c" becomes the Name, "Launch Me", as a single argument. The file
        // holds "\s", the entry format's escape for a blank, so ";$(touch\spwned)" splits into
        // ";$(touch" and "pwned)". The backticks are ordinary characters and split at their blank
        // too.
        QVERIFY(XdgSandbox::writeExecutable(entry, "[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Launch Me\n"
                                         "Exec=" + sandbox.binPath("recorder").toUtf8()
                                             + " \"quoted arg\" plain 100%% %f %c ;$(touch\\spwned) `touch pwned`\n"));
        Launcher::instance()->launch(ConfigStore::KeyBinding(entry));

        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(sandbox.markerPath("program")), launchTimeout);
        QCOMPARE(sandbox.marker("program"),
                 (QStringList{sandbox.binPath("recorder"), "quoted arg", "plain", "100%", "Launch Me", ";$(touch",
                              "pwned)", "`touch", "pwned`"}));
        noShellRan();
    }

    // Desktop entries run where the system and the user install
    // applications, and elsewhere only with the execute bit; any other opens
    // as the text it is.
    void desktopEntryTrust_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("executeBit");
        QTest::addColumn<bool>("runs");
        QTest::newRow("elsewhere, no execute bit") << "hostile" << false << false;
        QTest::newRow("elsewhere, execute bit") << "hostile" << true << true;
        QTest::newRow("user's applications") << "data/applications" << false << true;
        QTest::newRow("user's applications, vendor folder") << "data/applications/vendor" << false << true;
        QTest::newRow("system applications") << "sysdata/applications" << false << true;
        // This folder's path begins with the same characters as "data/applications", so the row
        // fails if the launcher compares bare prefixes without the separating slash.
        QTest::newRow("beside the applications folder") << "data/applications-not" << false << false;
    }

    void desktopEntryTrust()
    {
        QFETCH(QString, folder);
        QFETCH(bool, executeBit);
        QFETCH(bool, runs);
        QVERIFY(QDir(sandbox.path()).mkpath(folder));
        const QString entry = sandbox.filePath(folder + "/trust-probe.desktop");
        const QByteArray text = "[Desktop Entry]\nType=Application\nName=Probe\nExec=" + QByteArray(LAUNCH_PROBE_EXE)
                                + " ran\n";
        QVERIFY(executeBit ? XdgSandbox::writeExecutable(entry, text) : XdgSandbox::write(entry, text));
        Launcher::instance()->launch(ConfigStore::KeyBinding(entry));
        if (runs) {
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(sandbox.markerPath("probe")), launchTimeout);
            // The probe's path and the one argument from the Exec line, joined by a newline as
            // probeReport() does.
            QCOMPARE(probeReport(sandbox.marker("probe")).value("argv"), QString(LAUNCH_PROBE_EXE "\nran"));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(sandbox.markerPath("opener")), launchTimeout);
            QCOMPARE(sandbox.marker("opener"), QStringList{entry});
            QVERIFY(!QFile::exists(sandbox.markerPath("probe")));
        }
        // An entry left in an applications folder would remain an installed application for the
        // rows and tests that follow.
        QFile::remove(entry);
    }

    // An application that needs a terminal gets one, whether it is bound
    // itself, edits a file (编辑) or is the default for opening one.
    void terminalApplications_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("edit with a terminal text editor") << "edit";
        QTest::newRow("open with a terminal default application") << "open";
    }

    void terminalApplications()
    {
        QFETCH(QString, how);
        // mimeapps.list refers to an application by its file name in an applications folder, so
        // the name here must match the one put into the list below.
        const QString editor = sandbox.filePath("data/applications/term-editor.desktop");
        QVERIFY(XdgSandbox::write(editor, "[Desktop Entry]\nType=Application\nName=Term Editor\nTerminal=true\nExec="
                                              + QByteArray(LAUNCH_PROBE_EXE) + " --edit %f\n"));
        const QString mimeapps = sandbox.filePath("config/mimeapps.list");
        QFile original(mimeapps);
        QVERIFY(original.open(QIODevice::ReadOnly));
        // Kept in memory so that the list can be written back once the application has been
        // reached; the other tests expect the sandbox's own defaults.
        const QByteArray defaults = original.readAll();
        original.close();

        // The "open" row leaves mimeapps.list alone and relies on the sandbox's list naming
        // term-editor.desktop for Markdown. The "edit" row uses a plain text file and redirects
        // text/plain instead.
        const QString file = sandbox.filePath(how == "edit" ? "hostile/edit me.txt" : "hostile/read me.md");
        QVERIFY(XdgSandbox::write(file, "# Notes\n"));
        if (how == "edit") {
            // replace() works in place, so it is applied to a copy and "defaults" stays fit for
            // restoring. It changes nothing if the searched text is absent, so that exact line
            // must be in the sandbox's list.
            QVERIFY(XdgSandbox::write(mimeapps, QByteArray(defaults).replace("text/plain=test-opener.desktop",
                                                                             "text/plain=term-editor.desktop")));
            PlatformShell::instance()->editFile(file);
        } else {
            Launcher::instance()->launch(ConfigStore::KeyBinding(file));
        }
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(sandbox.markerPath("probe")), launchTimeout);
        QVERIFY(XdgSandbox::write(mimeapps, defaults));
        const QMap<QString, QString> report = probeReport(sandbox.marker("probe"));
        QCOMPARE(report.value("argv"), QString(LAUNCH_PROBE_EXE "\n--edit\n") + file);
        QCOMPARE(report.value("terminal"), QString("-e"));
    }

    // A default application whose Exec line is shell code with the file in a
    // quoted argument (sh -c "cd D; cat %f"): the file's name reaches the
    // program whole, and nothing in it runs, whether the key opens the file
    // or "编辑" edits it.
    void fileNameInShellCode_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("name");
        for (const char *how : {"open", "edit"}) {
            // Command substitution also works inside double quotes, so quoting the name that way
            // would not stop the first two. The third brings both kinds of quotes, which would
            // break out of simple quoting.
            for (const char *name : {"notes $(touch PWNED)", "notes `touch PWNED`", "it's \"quoted\" $(touch PWNED)"}) {
                const QByteArray label = QByteArray(how) + ": " + name;
                QTest::newRow(label.constData()) << QString(how) << QString(name);
            }
        }
    }

    void fileNameInShellCode()
    {
        QFETCH(QString, how);
        QFETCH(QString, name);
        // The Exec line below changes to the work folder, where a touch from the file name would
        // leave its file; the folder of the opened file is watched as well. Both are removed first
        // so that an earlier row cannot fail this one.
        const QStringList pwned{sandbox.filePath("work/PWNED"), sandbox.filePath("hostile/PWNED")};
        for (const QString &path : pwned)
            QFile::remove(path);
        const QString mimeapps = sandbox.filePath("config/mimeapps.list");
        QFile original(mimeapps);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray defaults = original.readAll();
        original.close();

        // The key opens a Markdown file with a terminal application (the
        // launcher reads its entry itself); "编辑" opens any file with the
        // text editor's entry.
        const QString id = how == "open" ? "term-editor.desktop" : "shell-editor.desktop";
        // The shell receives one script of the form cd 'work'; exec 'recorder' FILE. With "notes
        // $(touch PWNED).md" pasted in as plain text, the shell would run the touch, so the name
        // has to arrive as data. The path is absolute and still valid after the cd.
        const QByteArray exec = "Exec=/bin/sh -c \"cd '" + sandbox.workPath().toUtf8() + "'; exec '"
                                + sandbox.binPath("recorder").toUtf8() + "' %f\"\n";
        QVERIFY(XdgSandbox::write(sandbox.filePath("data/applications/" + id),
                                  "[Desktop Entry]\nType=Application\nName=Shell Editor\n"
                                      + QByteArray(how == "open" ? "Terminal=true\n" : "") + exec));
        if (how == "edit")
            QVERIFY(XdgSandbox::write(mimeapps, QByteArray(defaults).replace("text/plain=test-opener.desktop",
                                                                             "text/plain=shell-editor.desktop")));

        const QString file = sandbox.filePath("hostile/" + name + (how == "open" ? ".md" : ".txt"));
        QVERIFY(XdgSandbox::write(file, "# Notes\n"));
        if (how == "open")
            Launcher::instance()->launch(ConfigStore::KeyBinding(file));
        else
            PlatformShell::instance()->editFile(file);
        // The application is chosen before the call returns.
        QVERIFY(XdgSandbox::write(mimeapps, defaults));

        // Evaluated afresh at every poll, so a command that does run ends the wait at once and is
        // reported as such by the check that follows.
        const auto ran = [&] { return QFile::exists(pwned.at(0)) || QFile::exists(pwned.at(1)); };
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(sandbox.markerPath("program")) || ran(), launchTimeout);
        QVERIFY2(!ran(), "a file name ran as shell code");
        QCOMPARE(sandbox.marker("program"), (QStringList{sandbox.binPath("recorder"), file}));
    }

    // Without any terminal emulator nothing starts, and the user is told,
    // whichever way the application was reached.
    void noTerminalEmulator_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("bound desktop entry") << "bound";
        QTest::newRow("default application for opening") << "open";
        QTest::newRow("text editor for editing") << "edit";
    }

    void noTerminalEmulator()
    {
        QFETCH(QString, how);
        const QString editor = sandbox.filePath("data/applications/term-editor.desktop");
        // The Name is what the user's notice must mention. This entry file is shared with
        // terminalApplications() and fileNameInShellCode(), which write their own version before
        // using it.
        QVERIFY(XdgSandbox::write(editor, "[Desktop Entry]\nType=Application\nName=Needs A Terminal\nTerminal=true\n"
                                              "Exec=" + QByteArray(LAUNCH_PROBE_EXE) + " %f\n"));
        const QString mimeapps = sandbox.filePath("config/mimeapps.list");
        QFile original(mimeapps);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray defaults = original.readAll();
        original.close();
        QVERIFY(XdgSandbox::write(mimeapps, QByteArray(defaults).replace("text/plain=test-opener.desktop",
                                                                         "text/plain=term-editor.desktop")));
        const QString notes = sandbox.filePath("hostile/notes.md");
        QVERIFY(XdgSandbox::write(notes, "# Notes\n"));

        const QByteArray path = qgetenv("PATH");
        const QByteArray terminal = qgetenv("TERMINAL");
        QVERIFY(QDir(sandbox.path()).mkpath("no-terminals"));
        // With an empty folder as the whole search path and TERMINAL unset, no emulator can be
        // found by name. The probe's Exec path is absolute, so the program itself is not what is
        // missing.
        qputenv("PATH", sandbox.filePath("no-terminals").toUtf8());
        qunsetenv("TERMINAL");
        // The spy and the log capture have to exist before the call, because the results are
        // checked afterwards without any wait.
        QSignalSpy told(UserNotice::instance(), &UserNotice::posted);
        LogCapture log;
        if (how == "bound")
            Launcher::instance()->launch(ConfigStore::KeyBinding(editor));
        else if (how == "open")
            Launcher::instance()->launch(ConfigStore::KeyBinding(notes));
        else
            PlatformShell::instance()->editFile(notes);
        // Restored ahead of the checks, since a failing one leaves the function at once and later
        // tests need the search path to find their programs.
        qputenv("PATH", path);
        qputenv("TERMINAL", terminal);
        QVERIFY(XdgSandbox::write(mimeapps, defaults));

        // Exactly one notice is required: none would leave the user uninformed, and two would mean
        // that two layers reported the same failure.
        QCOMPARE(told.count(), 1);
        QVERIFY(told.first().at(1).toString().contains("Needs A Terminal"));
        QVERIFY(log.contains("[ERROR]"));
        QVERIFY(log.contains("needs a terminal and none was found"));
    }

    void webAddress()
    {
        // The path ends in ".exe", so the target must be recognised as an address before its
        // suffix is considered. The "%20" must reach the opener still encoded, and the "$(...)"
        // untouched.
        const QString address = QStringLiteral("https://example.com/setup.exe?a=1&b=$(touch%20pwned)");
        Launcher::instance()->launch(ConfigStore::KeyBinding(address));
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
        // The text editor is an application of its own here, not the one
        // that opens pictures and folders.
        const QString recorder = sandbox.binPath("recorder");
        // This entry runs the recorder, which leaves the "program" marker, whereas the default
        // opener leaves "opener"; the two markers tell which application received the picture.
        QVERIFY(XdgSandbox::write(sandbox.filePath("data/applications/test-editor.desktop"),
                                  "[Desktop Entry]\nType=Application\nName=Test Editor\nExec=" + recorder.toUtf8()
                                      + " %f\n"));
        const QString mimeapps = sandbox.filePath("config/mimeapps.list");
        QFile original(mimeapps);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray defaults = original.readAll();
        original.close();
        QVERIFY(XdgSandbox::write(mimeapps, QByteArray(defaults).replace("text/plain=test-opener.desktop",
                                                                         "text/plain=test-editor.desktop")));
        PlatformShell::instance()->editFile(picture);
        // The editor is chosen before editFile returns.
        QVERIFY(XdgSandbox::write(mimeapps, defaults));
        // Either marker ends the wait, so a picture that went to the wrong application fails in
        // the comparison below rather than after the full timeout.
        QTRY_VERIFY_WITH_TIMEOUT(
            QFile::exists(sandbox.markerPath("program")) || QFile::exists(sandbox.markerPath("opener")), launchTimeout);
        QCOMPARE(sandbox.marker("program"), (QStringList{recorder, picture}));
        QVERIFY(!QFile::exists(sandbox.markerPath("opener")));
    }

    // "打开所在文件夹" without a file manager on the bus opens the folder.
    void showItemWithoutFileManager()
    {
        // Shows that the bus itself is reachable, so the fallback tested here comes from the
        // absent file manager and not from a missing connection.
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
        // The expected text is written out by hand: the bar, the backticks and the double quote
        // become %7C, %60 and %22, while the semicolon, ampersand, dollar sign, parentheses and
        // single quote stay as they are.
        QTest::newRow("shell syntax") << "a;b&c|$(d)`e`'f\".txt"
                                      << "hostile/a;b&c%7C$(d)%60e%60'f%22.txt";
        QTest::newRow("folder") << "some folder" << "hostile/some%20folder";
    }

    void showItemWithFileManager()
    {
        QFETCH(QString, name);
        QFETCH(QString, uri);
        const QString item = sandbox.filePath("hostile/" + name);
        // A dot in the row's name means a file and its absence a folder, so new rows have to
        // follow that convention.
        if (name.contains('.'))
            QVERIFY(XdgSandbox::write(item, "x\n"));
        else
            QVERIFY(QDir().mkpath(item));

        FakeFileManager manager;
        // A connection separate from the application's own session connection, so the request
        // travels through the bus daemon as it would to another process.
        QDBusConnection own = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "file-manager");
        // The object is registered before the service name is claimed, so whoever sees the name on
        // the bus can already reach the object behind it.
        QVERIFY(own.registerObject("/org/freedesktop/FileManager1", &manager, QDBusConnection::ExportAllSlots));
        QVERIFY(own.registerService("org.freedesktop.FileManager1"));

        PlatformShell::instance()->showItemInFolder(item);
        QTRY_COMPARE_WITH_TIMEOUT(manager.uris.size(), 1, launchTimeout);
        // Only the sandbox's path is encoded here, with its slashes kept; the row's part is
        // already encoded.
        const QString expected = "file://" + QString::fromUtf8(QUrl::toPercentEncoding(sandbox.path(), "/")) + "/" + uri;
        QCOMPARE(manager.uris.first(), QStringList{expected});
        QCOMPARE(manager.startupIds.first(), QString(""));
        // Checks the table itself: a hand-written URI that does not decode to the item's path
        // would make the comparison above meaningless.
        QCOMPARE(QUrl(expected).toLocalFile(), item);

        // The next row registers the same service, path and connection name for a new object, and
        // this one is destroyed when the function returns.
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
    // Any client may own any name, which showItemWithFileManager() needs for registering its
    // service. The socket lies inside the sandbox, whose path must stay short because the system
    // limits a socket path to about a hundred bytes.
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
    // The daemon's complaints appear in the test's own error output, while its standard output
    // stays separate for reading the address.
    bus.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Without forking, the daemon remains the direct child held in "bus", so main() can end it.
    // The last option makes it print its address on descriptor 1.
    bus.start("dbus-daemon", {"--config-file=" + config, "--nofork", "--print-address=1"});
    if (!bus.waitForStarted(10000)) {
        *error = "dbus-daemon is missing (see scripts/packages.sh)";
        return false;
    }
    // Output may arrive in pieces, so reading waits for a whole line. The inner wait also fails
    // when the daemon exits, for instance over a rejected configuration, or stays silent for ten
    // seconds.
    while (!bus.canReadLine()) {
        if (!bus.waitForReadyRead(10000)) {
            *error = "dbus-daemon gave no address";
            return false;
        }
    }
    // Has to be set before anything in this process first uses the session bus, as Qt keeps that
    // connection once made. Launched processes inherit the variable. The trim removes the newline
    // that ends the printed line.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.readLine().trimmed());
    return true;
}

int main(int argc, char **argv)
{
    // Declared first so that it is destroyed last, after the test object that refers to it and the
    // daemon whose socket and configuration lie inside it.
    XdgSandbox sandbox;
    QString error;
    QProcess bus;
    // The second call runs only if the first succeeds, since it writes into the prepared sandbox;
    // "error" then holds the message of the step that failed. Both come before QApplication so
    // that it starts in the finished environment, and the QProcess waits used here need no event
    // loop.
    if (!sandbox.setUp(&error) || !startPrivateBus(bus, sandbox, &error)) {
        std::fprintf(stderr, "tst_xdg_launch: %s\n", qPrintable(error));
        return 1;
    }
    QApplication app(argc, argv);
    XdgLaunchTest test(sandbox);
    // The result is the number of failed tests, which becomes the exit status, so zero means that
    // everything passed.
    const int failures = QTest::qExec(&test, argc, argv);
    // The daemon does not end by itself; the wait that follows collects it before the sandbox is
    // destroyed.
    bus.kill();
    bus.waitForFinished(10000);
    return failures;
}

#include "tst_xdg_launch.moc"
