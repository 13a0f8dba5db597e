// The configuration file as the real program treats it, driven from outside
// with real clicks and keys: a failure to read, damage while it runs, another
// program's save half-way never cost the bindings; a file in another encoding
// or with a type declaration is read as it is; a program folder or file that
// cannot be written keeps its file and goes on in the user's own.

#include "ProgramCopy.h"
#include "PelloraProgram.h"
#include "ProgramFixture.h"
#include "RecordingHotkeys.h"
#include "XTools.h"
#include "WaitFor.h"
#include "WindowParts.h"
#include "StoreFiles.h"
#include "app/FontFallbacks.h"
#include "app/Widget.h"
#include "keys/PushButton.h"
#include "store/ConfigDocument.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <fcntl.h>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace StoreFiles;

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
const QRect kWindow(300, 200, 640, 520);

// A document with the whole layout, the window at kWindow and main key 5
// bound to the target with the given modifiers.
QByteArray document(const QString &target, const QString &shortcuts)
{
    QString keys;
    for (int n = 1; n <= 9; ++n)
        keys += n == 5 ? QStringLiteral("  <Num5 fullFilePath=\"%1\" alias=\"Weekly\" shortcuts=\"%2\"/>\n")
                             .arg(target, shortcuts)
                       : QStringLiteral("  <Num%1/>\n").arg(n);
    QString pad;
    for (int n = 1; n <= 9; ++n)
        pad += QStringLiteral("  <Num%1/>\n").arg(n);
    return (QStringLiteral("<?xml version='1.0' encoding='UTF-8'?>\n<Application Version=\"1.0.0\">\n"
                           " <System firstReadMe=\"1\" startupFlag=\"1\" hideKeyboardFlag=\"0\">\n"
                           "  <Window x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\"/>\n"
                           " </System>\n"
                           " <ScriptInterpreter>\n  <Python/>\n  <Cmd/>\n </ScriptInterpreter>\n"
                           " <KeypadMain>\n")
                .arg(kWindow.x())
                .arg(kWindow.y())
                .arg(kWindow.width())
                .arg(kWindow.height())
            + keys + QStringLiteral(" </KeypadMain>\n <KeypadNumber>\n") + pad
            + QStringLiteral(" </KeypadNumber>\n</Application>\n"))
        .toUtf8();
}

QString keyAttribute(const QString &path, const QString &name)
{
    QDomDocument doc;
    if (!doc.setContent(readFile(path)))
        return QStringLiteral("<not XML>");
    return doc.documentElement()
        .firstChildElement(QStringLiteral("KeypadMain"))
        .firstChildElement(QStringLiteral("Num5"))
        .attribute(name, QStringLiteral("<absent>"));
}

bool chownTree(const QString &path, uid_t uid, gid_t gid)
{
    if (chown(QFile::encodeName(path).constData(), uid, gid) != 0)
        return false;
    if (!QFileInfo(path).isDir())
        return true;
    for (const QFileInfo &entry : QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        if (!chownTree(entry.filePath(), uid, gid))
            return false;
    return true;
}

// One copy of the program in a folder of its own, so its `config` is there,
// started as root or as another user.
class Program
{
public:
    Program(const QString &folder, const QString &home) : folder(folder), home(home)
    {
        copyOfProgram(folder);
        QFile::setPermissions(exe(), QFileDevice::Permissions(0x7755));
    }
    ~Program() { stop(); }

    QString exe() const { return folder + QStringLiteral("/Pellora"); }
    QString config() const { return folder + QStringLiteral("/config"); }

    // descriptorsRunOut: the test will take every free descriptor from the
    // program. The sanitizer's type check probes memory through a pipe and,
    // when it cannot make one, reports a valid object as invalid; such a run
    // goes on after a report (which then reaches stderr, not a report file).
    bool start(bool asNobody, bool descriptorsRunOut = false)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (descriptorsRunOut && env.contains(QStringLiteral("UBSAN_OPTIONS")))
            env.insert(QStringLiteral("UBSAN_OPTIONS"),
                       env.value(QStringLiteral("UBSAN_OPTIONS")) + QStringLiteral(":halt_on_error=0"));
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(folder);
        errors.clear();
        if (asNobody)
            process.start(QStringLiteral("setpriv"),
                          {QStringLiteral("--reuid=%1").arg(kNobody), QStringLiteral("--regid=%1").arg(kNogroup),
                           QStringLiteral("--clear-groups"), QStringLiteral("--"), exe()});
        else
            process.start(exe(), QStringList());
        if (!process.waitForStarted(10000))
            return false;
        for (int i = 0; i < 300 && window().isEmpty(); ++i)
            QTest::qWait(100);
        if (window().isEmpty()) {
            qWarning("the program showed no window; its log ends:\n%s", qPrintable(log().right(3000)));
            return false;
        }
        return true;
    }
    void stop()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // Ctrl+Alt+Q, as the user quits; all of the log is read then.
    bool quit()
    {
        run(QStringLiteral("xdotool"), {"key", "ctrl+alt+q"});
        return process.waitForFinished(15000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    }
    pid_t pid() const { return pid_t(process.processId()); }
    QString window() const
    {
        return run(QStringLiteral("xdotool"), {"search", "--all", "--onlyvisible", "--pid", QString::number(pid()),
                                               "--name", ".*"})
            .section(QLatin1Char('\n'), 0, 0);
    }
    // A real click at a point of the window.
    void click(const QPoint &local) const
    {
        QMap<QString, int> g;
        for (const QString &line : run(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", window()}).split('\n'))
            g[line.section('=', 0, 0)] = line.section('=', 1).toInt();
        const QPoint at = QPoint(g["X"], g["Y"]) + local;
        run(QStringLiteral("xdotool"), {"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()),
                                        "click", "1"});
    }
    QString log()
    {
        errors += QString::fromUtf8(process.readAllStandardError());
        return errors;
    }
    // ERROR lines of the log that hold the text.
    int errorLines(const QString &text)
    {
        int n = 0;
        for (const QString &line : log().split(QStringLiteral("\n[")))
            if ((line.startsWith(QLatin1String("[ERROR]")) || line.startsWith(QLatin1String("ERROR]")))
                && line.contains(text))
                ++n;
        return n;
    }

    QString folder;
    QString home;
    QProcess process;
    QString errors;
};

// The lowest descriptor number the process has free: with its soft limit
// there, the descriptors it holds leave it none to open.
rlim_t lowestFreeDescriptor(pid_t pid)
{
    const QStringList open = QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::AllEntries | QDir::System);
    rlim_t n = 0;
    while (open.contains(QString::number(n)))
        ++n;
    return n;
}

// Puts the file's modification time a minute back: no one has written it
// for a while.
bool makeStill(const QString &path)
{
    struct stat info {};
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    timespec times[2] = {info.st_atim, info.st_mtim};
    times[1].tv_sec -= 60;
    return utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

QDomElement windowElement(const QString &config)
{
    return readDocument(config).documentElement().firstChildElement("System").firstChildElement("Window");
}

// Ctrl+Alt+0, and the window shown or hidden by it: the geometry is saved.
bool toggleWindow(Pellora &app, bool visibleAfter)
{
    xdo({"key", "ctrl+alt+0"});
    return app.waitVisible(visibleAfter);
}

} // namespace

class TestStoreProgram : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> base;
    QString app;
    QString home;
    QString target;
    // Where main key 5's boxes are in the window: a window built by the same
    // code on the same screen shows it.
    QPoint altBox;
    QPoint ctrlBox;

    void prepareFolders(bool appOwnedByNobody)
    {
        base.reset(new QTemporaryDir);
        QVERIFY(base->isValid());
        QVERIFY(QFile::setPermissions(base->path(), QFileDevice::Permissions(0x7755)));
        app = base->filePath(QStringLiteral("app"));
        home = base->filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(app));
        QVERIFY(QDir().mkpath(home + QStringLiteral("/runtime")));
        QVERIFY(QFile::setPermissions(home + QStringLiteral("/runtime"), QFileDevice::Permissions(0x7700)));
        target = base->filePath(QStringLiteral("report.txt"));
        QVERIFY(writeFile(target, "report"));
        QVERIFY(chownTree(home, kNobody, kNogroup));
        if (appOwnedByNobody)
            QVERIFY(chownTree(app, kNobody, kNogroup));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(geteuid() == 0, "the test starts the program as another user");
        QTemporaryDir twinDir;
        QVERIFY(twinDir.isValid());
        setConfigFilePathOverride(twinDir.filePath(QStringLiteral("config")));
        QVERIFY(writeFile(configFilePath(), document(QStringLiteral("/"), QStringLiteral("Ctrl"))));
        installFontFallbacks();
        QFile sheet(QStringLiteral(":/dark.qss"));
        QVERIFY(sheet.open(QIODevice::ReadOnly));
        qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
        {
            RecordingHotkeys hotkeys;
            Widget twin;
            twin.setAttribute(Qt::WA_DontShowOnScreen);
            twin.show();
            QCOMPARE(twin.geometry(), kWindow);
            PushButton *key = WindowParts::mainKey(&twin, 1, 1);
            QCOMPARE(key->keyNumber(), 5);
            altBox = WindowParts::altBox(key)->mapTo(&twin, WindowParts::altBox(key)->rect().center());
            ctrlBox = WindowParts::ctrlBox(key)->mapTo(&twin, WindowParts::ctrlBox(key)->rect().center());
        }
        qApp->setStyleSheet(QString());
        setConfigFilePathOverride(QString());
    }

    void failedReadLeavesTheFile_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("named");

        // The program has no descriptor left: the save cannot open its new
        // file, and a file changed on disk (here only touched) cannot be read.
        QTest::newRow("no descriptor left") << 0 << "EMFILE";
        QTest::newRow("no descriptor left, file touched") << 1 << "EMFILE";
        // Reading refused for a moment, to a user other than root.
        QTest::newRow("access refused (chmod 000)") << 2 << "EACCES";
    }
    void failedReadLeavesTheFile()
    {
        QFETCH(int, fault);
        QFETCH(QString, named);
        const bool asNobody = fault == 2;

        prepareFolders(asNobody);
        Program program(app, home);
        QVERIFY(writeFile(program.config(), document(target, QStringLiteral("Ctrl"))));
        if (asNobody)
            QVERIFY(chownTree(app, kNobody, kNogroup));
        QVERIFY(program.start(asNobody, fault != 2));
        const QByteArray config = QFile::encodeName(program.config());

        // The click reaches the box and the change is stored.
        program.click(altBox);
        QTRY_COMPARE_WITH_TIMEOUT(keyAttribute(program.config(), "shortcuts"), QStringLiteral("Alt|Ctrl"), 10000);
        const QByteArray before = readFile(program.config());

        rlimit previous {};
        if (fault == 2) {
            QCOMPARE(chmod(config.constData(), 0), 0);
        } else {
            QCOMPARE(prlimit(program.pid(), RLIMIT_NOFILE, nullptr, &previous), 0);
            rlimit exhausted = previous;
            exhausted.rlim_cur = lowestFreeDescriptor(program.pid());
            QCOMPARE(prlimit(program.pid(), RLIMIT_NOFILE, &exhausted, nullptr), 0);
            if (fault == 1)
                QCOMPARE(utimensat(AT_FDCWD, config.constData(), nullptr, 0), 0);
        }
        program.click(altBox);
        (void)QTest::qWaitFor([&] { return program.errorLines(named) > 0; }, 10000);
        if (program.errorLines(named) == 0)
            qWarning("no ERROR line naming %s; the log ends:\n%s", qPrintable(named), qPrintable(program.log().right(3000)));
        QVERIFY(program.errorLines(named) > 0);
        if (fault == 2)
            QCOMPARE(chmod(config.constData(), 0644), 0);
        else
            QCOMPARE(prlimit(program.pid(), RLIMIT_NOFILE, &previous, nullptr), 0);

        // Byte for byte as before, nothing kept aside, nothing beside it.
        QCOMPARE(readFile(program.config()), before);
        QStringList beside = QDir(app).entryList(QDir::Files | QDir::Hidden);
        beside.removeAll(QStringLiteral("config.lock")); // the running copy's own lock
        QCOMPARE(beside.size(), 2);

        // Once it can, the program stores again: the box it unticked meanwhile
        // and this one.
        program.click(ctrlBox);
        QTRY_COMPARE_WITH_TIMEOUT(keyAttribute(program.config(), "shortcuts"), QString(), 10000);
        QCOMPARE(keyAttribute(program.config(), "fullFilePath"), target);
        QCOMPARE(outline(readFile(program.config())).size(), defaultOutline().size());
    }

    void readOnlyProgramFolder_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("notice");

        // An installed copy: the folder is another user's.
        QTest::newRow("folder not writable") << 0 << "程序所在的文件夹不能写入，设置从现在起保存在：";
        // Left by an earlier run with sudo, or made read-only by hand; the
        // folder itself can be written.
        QTest::newRow("file of another user") << 1 << "配置文件是只读的，设置从现在起保存在：";
        QTest::newRow("file read-only (chmod 444)") << 2 << "配置文件是只读的，设置从现在起保存在：";
    }
    void readOnlyProgramFolder()
    {
        QFETCH(int, fault);
        QFETCH(QString, notice);

        prepareFolders(fault != 0);
        Program program(app, home);
        QVERIFY(writeFile(program.config(), document(target, QStringLiteral("Ctrl"))));
        if (fault == 2) {
            QVERIFY(chownTree(program.config(), kNobody, kNogroup));
            QCOMPARE(chmod(QFile::encodeName(program.config()).constData(), 0444), 0);
        }
        const QByteArray original = readFile(program.config());
        const QString perUser = home + QStringLiteral("/.config/Pellora/config");
        notice += perUser;
        QVERIFY(program.start(true));

        // The file beside the program is read: its binding goes over with the
        // first change, and the program goes on in the user's file.
        program.click(altBox);
        QTRY_COMPARE_WITH_TIMEOUT(keyAttribute(perUser, "shortcuts"), QStringLiteral("Alt|Ctrl"), 10000);
        QCOMPARE(keyAttribute(perUser, "fullFilePath"), target);
        QCOMPARE(keyAttribute(perUser, "alias"), QStringLiteral("Weekly"));
        program.click(ctrlBox);
        QTRY_COMPARE_WITH_TIMEOUT(keyAttribute(perUser, "shortcuts"), QStringLiteral("Alt"), 10000);
        QCOMPARE(readFile(program.config()), original);
        QVERIFY(program.quit());
        // The user told once where the file is now; both paths in the log.
        QCOMPARE(program.log().count(notice), 1);
        const QStringList carried = program.log().split(QLatin1Char('\n')).filter(QStringLiteral("carried over"));
        QCOMPARE(carried.size(), 1);
        QVERIFY2(carried.first().contains(program.config()) && carried.first().contains(perUser),
                 qPrintable(carried.first()));

        // The next start goes on with the user's file, and has nothing to tell.
        QVERIFY(program.start(true));
        program.click(altBox);
        QTRY_COMPARE_WITH_TIMEOUT(keyAttribute(perUser, "shortcuts"), QString(), 10000);
        QVERIFY(program.quit());
        QCOMPARE(program.log().count(notice), 0);
        QCOMPARE(readFile(program.config()), original);
    }

    // Nothing can be written: not the folder beside the program, not the
    // user's own. The user is told at once, once.
    void nothingCanBeSaved()
    {
        prepareFolders(false);
        // The user's configuration folder belongs to root.
        QVERIFY(QDir().mkpath(home + QStringLiteral("/.config")));
        QVERIFY(chownTree(home + QStringLiteral("/.config"), 0, 0));
        QVERIFY(QFile::setPermissions(home + QStringLiteral("/.config"), QFileDevice::Permissions(0x7755)));
        Program program(app, home);
        QVERIFY(writeFile(program.config(), document(target, QStringLiteral("Ctrl"))));
        const QByteArray original = readFile(program.config());
        const QString notice = QStringLiteral("设置无法保存到：") + program.config();
        QVERIFY(program.start(true));

        program.click(altBox);
        QVERIFY(waitFor([&] { return program.log().count(notice) == 1; }));
        program.click(ctrlBox);
        QVERIFY(waitFor([&] { return program.errorLines(QStringLiteral("failed to write xml file")) >= 2; }));
        QVERIFY(program.quit());
        QCOMPARE(program.log().count(notice), 1);
        QCOMPARE(readFile(program.config()), original);
        QVERIFY(!QFileInfo::exists(home + QStringLiteral("/.config/Pellora")));
    }

    // Three keys bound; the file is cut short while the program runs. The
    // damage is left alone at first (it may be a save in progress); once it
    // stays, it is kept aside, the bindings the program holds are written
    // again, and the user is told where the damaged file is.
    void damagedWhileRunning()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString marker = dir.filePath(QStringLiteral("marker"));
        Pellora program(dir.filePath(QStringLiteral("app")));
        const QMap<QString, QString> targets = {
            {"KeypadMain5", writeMarkerScript(dir.filePath("five.sh"), marker, "five")},
            {"KeypadMain6", writeMarkerScript(dir.filePath("six.sh"), marker, "six")},
            {"KeypadNumber1", writeMarkerScript(dir.filePath("one.sh"), marker, "one")}};
        const QByteArray good = configDocument(
            {{"KeypadMain/Num5", {{"fullFilePath", targets["KeypadMain5"]}, {"shortcuts", "Alt|Ctrl"}}},
             {"KeypadMain/Num6", {{"fullFilePath", targets["KeypadMain6"]}, {"shortcuts", "Alt|Ctrl"}}},
             {"KeypadNumber/Num1", {{"fullFilePath", targets["KeypadNumber1"]}, {"shortcuts", "Alt|Ctrl"}}}});
        program.writeConfig(good);
        QVERIFY(program.start());

        const QByteArray damaged = good.left(300) + "<<x";
        program.writeConfig(damaged);
        // Hiding writes the geometry.
        QVERIFY(toggleWindow(program, false));
        QCOMPARE(readFile(program.config()), damaged);
        QVERIFY(brokenFiles(program.folder).isEmpty());

        // Unchanged and unwritten for a while: damage, not a save.
        QVERIFY(makeStill(program.config()));
        QVERIFY(toggleWindow(program, true));
        QVERIFY(waitFor([&] { return brokenFiles(program.folder).size() == 1; }));
        const QString kept = program.folder + QLatin1Char('/') + brokenFiles(program.folder).first();
        QCOMPARE(readFile(kept), damaged);
        // The bindings the program held, and the geometry hiding wrote.
        for (const auto &key : {qMakePair(QStringLiteral("KeypadMain"), 5), qMakePair(QStringLiteral("KeypadMain"), 6),
                                qMakePair(QStringLiteral("KeypadNumber"), 1)})
            QCOMPARE(keyAttribute(program.config(), key.first, key.second, "fullFilePath"),
                     targets.value(key.first + QString::number(key.second)));
        QVERIFY(windowElement(program.config()).hasAttribute(QStringLiteral("x")));
        QVERIFY(waitFor([&] { return program.log().count(QStringLiteral("已移到：") + kept) == 1; }));
        xdo({"key", "ctrl+alt+q"});
        QCOMPARE(program.waitExit(), 0);

        // The next start has the three keys.
        QVERIFY(program.start());
        xdo({"key", "ctrl+alt+6"});
        QVERIFY(waitFor([&] { return markerLines(marker) == 1; }));
        xdo({"key", "ctrl+alt+KP_1"});
        QVERIFY(waitFor([&] { return markerLines(marker) == 2; }));
        xdo({"key", "ctrl+alt+5"});
        QVERIFY(waitFor([&] { return markerLines(marker) == 3; }));
        QCOMPARE(readFile(marker), QByteArray("six\none\nfive\n"));
        xdo({"key", "ctrl+alt+q"});
        QCOMPARE(program.waitExit(), 0);
    }

    // An editor saves in place (`exec 3>config; ...; cat edited >&3`): a
    // press while the file is half written leaves it alone, and the
    // editor's whole file is what the program reads and the next start has.
    void editorSavesWhileRunning()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString marker = dir.filePath(QStringLiteral("marker"));
        const QString five = writeMarkerScript(dir.filePath("five.sh"), marker, "five");
        const QString seven = writeMarkerScript(dir.filePath("seven.sh"), marker, "seven");
        Pellora program(dir.filePath(QStringLiteral("app")));
        program.writeConfig(
            configDocument({{"KeypadMain/Num5", {{"fullFilePath", five}, {"shortcuts", "Alt|Ctrl"}}}}));
        QVERIFY(program.start());

        // The editor adds keypad 7.
        const QByteArray edited =
            configDocument({{"KeypadMain/Num5", {{"fullFilePath", five}, {"alias", "Weekly"}, {"shortcuts", "Alt|Ctrl"}}},
                            {"KeypadNumber/Num7", {{"fullFilePath", seven}, {"shortcuts", "Alt|Ctrl"}}}});
        QFile editor(program.config());
        QVERIFY(editor.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered));
        const QByteArray half = edited.left(edited.size() / 2);
        QCOMPARE(editor.write(half), qint64(half.size()));
        QVERIFY(toggleWindow(program, false));
        QCOMPARE(readFile(program.config()), half);
        QVERIFY(brokenFiles(program.folder).isEmpty());
        const QByteArray rest = edited.mid(half.size());
        QCOMPARE(editor.write(rest), qint64(rest.size()));
        editor.close();

        // Showing writes the geometry again: the file is read first, and the
        // geometry that waited is written into the editor's document.
        QVERIFY(toggleWindow(program, true));
        QVERIFY(windowElement(program.config()).hasAttribute(QStringLiteral("x")));
        QCOMPARE(keyAttribute(program.config(), "KeypadNumber", 7, "fullFilePath"), seven);
        QCOMPARE(keyAttribute(program.config(), "KeypadMain", 5, "alias"), QStringLiteral("Weekly"));
        xdo({"key", "ctrl+alt+q"});
        QCOMPARE(program.waitExit(), 0);
        QCOMPARE(keyAttribute(program.config(), "KeypadNumber", 7, "fullFilePath"), seven);
        QVERIFY(brokenFiles(program.folder).isEmpty());

        QVERIFY(program.start());
        xdo({"key", "ctrl+alt+KP_7"});
        QVERIFY(waitFor([&] { return markerLines(marker) == 1; }));
        QCOMPARE(readFile(marker), QByteArray("seven\n"));
        xdo({"key", "ctrl+alt+q"});
        QCOMPARE(program.waitExit(), 0);
    }

    // Files that are good as they are: read, not taken for damage.
    void readAsItIs_data()
    {
        QTest::addColumn<QByteArray>("prologue"); // after the declaration
        QTest::addColumn<QByteArray>("codec");    // empty: UTF-8

        QTest::newRow("type declaration naming the root") << QByteArray("<!DOCTYPE Application>\n") << QByteArray();
        // Notepad's "ANSI" on a Chinese system: GBK bytes under the
        // declaration that still says UTF-8.
        QTest::newRow("saved as ANSI in a GBK locale") << QByteArray() << QByteArray("GBK");
    }
    void readAsItIs()
    {
        QFETCH(QByteArray, prologue);
        QFETCH(QByteArray, codec);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString marker = dir.filePath(QStringLiteral("marker"));
        const QString alias = QStringLiteral("周报");
        Pellora program(dir.filePath(QStringLiteral("app")));
        QByteArray bytes = configDocument({{"KeypadMain/Num5", {{"fullFilePath", writeMarkerScript(dir.filePath("five.sh"), marker, "five")},
                                                               {"alias", alias}, {"shortcuts", "Alt|Ctrl"}}}});
        const int afterDeclaration = bytes.indexOf("?>\n") + 3;
        bytes.insert(afterDeclaration, prologue);
        if (!codec.isEmpty()) {
            bytes = QTextCodec::codecForName(codec)->fromUnicode(QString::fromUtf8(bytes));
            QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
            // The locale, made for this program alone.
            const QString locales = dir.filePath(QStringLiteral("locales"));
            QVERIFY(QDir().mkpath(locales));
            int status = -1;
            run(QStringLiteral("localedef"), {"-i", "zh_CN", "-f", QString::fromLatin1(codec), locales + "/zh_CN." + codec},
                &status);
            if (!QFileInfo::exists(locales + "/zh_CN." + codec + "/LC_CTYPE"))
                QSKIP("localedef cannot make a zh_CN locale in that encoding here");
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("LOCPATH"), locales);
            env.insert(QStringLiteral("LC_ALL"), QStringLiteral("zh_CN.") + QString::fromLatin1(codec));
            program.process.setProcessEnvironment(env);
        }
        program.writeConfig(bytes);
        QVERIFY(program.start());
        xdo({"key", "ctrl+alt+5"});
        QVERIFY(waitFor([&] { return markerLines(marker) == 1; }));

        // The first change writes the file back, as UTF-8, with what it held.
        QVERIFY(toggleWindow(program, false));
        QVERIFY(waitFor([&] { return readFile(program.config()) != bytes; }));
        const QByteArray written = readFile(program.config());
        QVERIFY(QTextCodec::codecForMib(106)->canEncode(QString::fromUtf8(written)));
        QCOMPARE(keyAttribute(program.config(), "KeypadMain", 5, "alias"), alias);
        QVERIFY(brokenFiles(program.folder).isEmpty());
        xdo({"key", "ctrl+alt+q"});
        QCOMPARE(program.waitExit(), 0);
    }
};

QTEST_MAIN(TestStoreProgram)
#include "tst_StoreProgram.moc"
