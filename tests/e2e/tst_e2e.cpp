#include "WaitFor.h"
#include "PelloraProgram.h"
#include "ProgramFixture.h"
#include "XTools.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QSysInfo>
#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace {

QString visibleWindow(const QString &title)
{
    return run(QStringLiteral("xdotool"),
               {"search", "--onlyvisible", "--name", "^" + QRegularExpression::escape(title) + "$"})
        .section(QLatin1Char('\n'), 0, 0);
}

// What a start could change of a file: its bytes, its identity and its time.
struct FileState {
    QByteArray bytes;
    ino_t inode = 0;
    qint64 modified = 0;
    bool operator==(const FileState &o) const
    {
        return bytes == o.bytes && inode == o.inode && modified == o.modified;
    }
};

FileState fileState(const QString &path)
{
    FileState state;
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        state.bytes = f.readAll();
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        state.inode = st.st_ino;
        state.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    return state;
}

QStringList visibleWindowsOf(const QString &title)
{
    return run(QStringLiteral("xdotool"), {"search", "--all", "--onlyvisible", "--name",
                                           "^" + QRegularExpression::escape(title) + "$"})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// A system tray for the test's display.
class TrayHost
{
public:
    bool start()
    {
        process.start(QStringLiteral("trayer"), {"--edge", "top", "--align", "right", "--widthtype", "pixel",
                                                  "--width", "200", "--height", "32", "--SetDockType", "true"});
        if (!process.waitForStarted(5000))
            return false;
        // An icon created before the host is ready never docks.
        return waitFor([] { return selectionOwned("_NET_SYSTEM_TRAY_S0"); }, 10000);
    }
    ~TrayHost()
    {
        process.kill();
        process.waitForFinished();
    }

private:
    QProcess process;
};

// The tray icon of a process: a small window of its own that the tray host has
// embedded (the host reparents it a moment after it appears). Empty until then.
QString embeddedTrayIcon(qint64 pid)
{
    const QStringList ids = run("xdotool", {"search", "--all", "--onlyvisible", "--pid", QString::number(pid),
                                            "--name", ".*"})
                                .split('\n', Qt::SkipEmptyParts);
    for (const QString &id : ids) {
        const QString geometry = run("xdotool", {"getwindowgeometry", id});
        const QString info = run("xwininfo", {"-id", id, "-children"});
        if (geometry.contains(QRegularExpression("Geometry: [1-3]\\dx[1-3]\\d\\b")) &&
            info.contains("Parent window id") &&
            !info.contains(QRegularExpression("Parent window id: \\S+ \\(the root window\\)")))
            return id;
    }
    return QString();
}

// The top-level windows of the display from the bottom of the stack to its top.
QStringList stackingOrder()
{
    QStringList ids;
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return ids;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    if (xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)) {
        const xcb_window_t *children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
            ids << QString::number(children[i]);
        std::free(tree);
    }
    xcb_disconnect(c);
    return ids;
}

// Opens the tray menu of a process with a right click on its icon and picks an
// item with these keys; false when the icon did not appear in the tray.
bool chooseFromTrayMenu(qint64 pid, const QStringList &keys)
{
    QString trayIcon;
    QElapsedTimer clock;
    clock.start();
    while ((trayIcon = embeddedTrayIcon(pid)).isEmpty()) {
        if (clock.elapsed() > 10000)
            return false;
        QTest::qWait(100);
    }
    const QStringList before = windowsOf(pid);
    xdo({"mousemove", "--window", trayIcon, "5", "5"});
    xdo({"click", "3"});
    if (waitForNewWindow(pid, before).isEmpty())
        return false;
    xdo(QStringList{"key"} + keys);
    return true;
}

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
const QFileDevice::Permissions kReadable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
    | QFile::ReadOther | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;

// Runs the program as the user `nobody`, with a home of its own and a private
// runtime folder in it, as a desktop session gives. The folders above must
// let that user through.
bool runAsNobody(Pellora &app, const QString &home)
{
    const QString runtime = home + "/runtime";
    if (!QDir().mkpath(runtime) || !QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return false;
    for (const QString &path : {home, runtime})
        if (::chown(QFile::encodeName(path).constData(), kNobody, kNogroup) != 0)
            return false;
    app.runAs = QStringList{"setpriv", QStringLiteral("--reuid=%1").arg(kNobody),
                            QStringLiteral("--regid=%1").arg(kNogroup), "--clear-groups", "--"};
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home);
    environment.insert("XDG_CONFIG_HOME", home + "/.config");
    environment.insert("XDG_CACHE_HOME", home + "/cache");
    environment.insert("XDG_RUNTIME_DIR", runtime);
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    app.process.setProcessEnvironment(environment);
    return true;
}

// The local socket a program listens on in this folder; empty when there is none.
QString socketIn(const QString &folder)
{
    for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::System | QDir::Files | QDir::Hidden)) {
        struct stat st;
        if (::lstat(QFile::encodeName(entry.filePath()).constData(), &st) == 0 && S_ISSOCK(st.st_mode))
            return entry.filePath();
    }
    return QString();
}

// What a test leaves in place of the running copy's lock.
enum class Planted { NamesItself, SilentProcess, Empty };

// The lines of a lock file after the process id, as Qt's QLockFile writes
// them for a program called Pellora on this machine.
QByteArray lockAfterProcessId()
{
    return "Pellora\n" + QSysInfo::machineHostName().toUtf8() + "\n" + QSysInfo::machineUniqueId() + "\n"
        + QSysInfo::bootUniqueId() + "\n";
}

} // namespace

class TestEndToEnd : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;

private Q_SLOTS:
    void init()
    {
        dir.reset(new QTemporaryDir);
        QVERIFY(dir->isValid());
    }
    // A test that stopped half way leaves Num Lock as it found it.
    void cleanup()
    {
        if (run(QStringLiteral("xset"), {"q"}).contains(QRegularExpression("Num Lock:\\s+on")))
            xdo({"key", "Num_Lock"});
    }

    void firstStartWritesTheDefaultDocument()
    {
        Pellora app(dir->path());
        QVERIFY(app.start());
        const QDomDocument doc = readDocument(app.config());
        const QDomElement root = doc.documentElement();
        QCOMPARE(root.tagName(), QStringLiteral("Application"));
        QCOMPARE(root.attribute("Version"), QStringLiteral("1.0.0"));
        QCOMPARE(root.firstChildElement("System").attribute("startupFlag"), QStringLiteral("1"));
        QVERIFY(!root.firstChildElement("System").firstChildElement("Window").isNull());
        QVERIFY(!root.firstChildElement("ScriptInterpreter").firstChildElement("Cmd").isNull());
        QVERIFY(!root.firstChildElement("KeypadNumber").firstChildElement("Num9").isNull());
        // Exactly one refused window hotkey: the keypad's 0 asked first as Ctrl+Alt+0.
        xdo({"key", "ctrl+alt+q"});
        QCOMPARE(app.waitExit(), 0);
        QCOMPARE(app.log().count(QStringLiteral("QxtGlobalShortcut failed to register")), 1);
        // Nothing went wrong: a file that is not there yet is simply made.
        QVERIFY2(!app.log().contains(QStringLiteral("[ERROR]")), qPrintable(app.log().right(3000)));
    }

    void windowHotkeysToggleAndQuit()
    {
        Pellora app(dir->path());
        // A size of its own, not the default one (a third by a half of the
        // screen) and above the least the content needs.
        app.writeConfig(configDocument({}, QStringLiteral("300,200,720,610")));
        QVERIFY(app.start());
        QCOMPARE(geometryOf(app.window()), QRect(300, 200, 720, 610));
        xdo({"key", "ctrl+alt+0"});
        QVERIFY(app.waitVisible(false));
        xdo({"key", "ctrl+alt+0"});
        QVERIFY(app.waitVisible(true));
        xdo({"key", "ctrl+alt+KP_0"});
        QVERIFY(app.waitVisible(false));
        xdo({"key", "ctrl+alt+KP_0"});
        QVERIFY(app.waitVisible(true));
        // Num Lock does not matter.
        xdo({"key", "Num_Lock"});
        xdo({"key", "ctrl+alt+KP_0"});
        QVERIFY(app.waitVisible(false));
        xdo({"key", "ctrl+alt+0"});
        QVERIFY(app.waitVisible(true));
        xdo({"key", "Num_Lock"});

        // Drag the window by its own surface (the margin beside the grids), as
        // a user does; once the server has it at the new place, Pellora has too.
        xdo({"mousemove", "305", "205"});
        xdo({"mousedown", "1"});
        for (int i = 1; i <= 8; ++i)
            xdo({"mousemove", QString::number(305 + 112 * i / 8), QString::number(205 + 30 * i / 8)});
        xdo({"mouseup", "1"});
        QVERIFY(waitFor([&] {
            return run(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", app.window()}).contains("X=412\nY=230\n");
        }));
        xdo({"key", "ctrl+alt+q"});
        QCOMPARE(app.waitExit(), 0);
        const QDomElement window =
            readDocument(app.config()).documentElement().firstChildElement("System").firstChildElement("Window");
        QCOMPARE(window.attribute("x"), QStringLiteral("412"));
        QCOMPARE(window.attribute("y"), QStringLiteral("230"));
        QCOMPARE(window.attribute("width"), QStringLiteral("720"));
        QCOMPARE(window.attribute("height"), QStringLiteral("610"));
    }

    void keyHotkeysAndClicksLaunchTheirTargets()
    {
        const QString mainMarker = dir->path() + "/main marker";
        const QString padMarker = dir->path() + "/pad marker";
        const QString mainTool = writeMarkerScript(dir->path() + "/main tool.sh", mainMarker);
        const QString padTool = writeMarkerScript(dir->path() + "/pad tool.sh", padMarker);
        Pellora app(dir->path());
        app.writeConfig(configDocument({{"KeypadMain/Num5", {{"fullFilePath", mainTool}, {"shortcuts", "Alt|Ctrl"}}},
                                  {"KeypadNumber/Num5", {{"fullFilePath", padTool}, {"shortcuts", "Alt|Ctrl"}}}}));
        QVERIFY(app.start());
        xdo({"key", "ctrl+alt+5"});
        QTRY_COMPARE_WITH_TIMEOUT(markerLines(mainMarker), 1, 10000);
        xdo({"key", "ctrl+alt+KP_5"});
        QTRY_COMPARE_WITH_TIMEOUT(markerLines(padMarker), 1, 10000);
        xdo({"key", "ctrl+alt+5"});
        QTRY_COMPARE_WITH_TIMEOUT(markerLines(mainMarker), 2, 10000);
        QCOMPARE(markerLines(padMarker), 1);

        // A click on a key, as the user clicks.
        for (const bool keypad : {false, true}) {
            const QPoint key = app.keyCentre(keypad, 1, 1);
            xdo({"mousemove", "--sync", QString::number(key.x()), QString::number(key.y()), "click", "1"});
        }
        QTRY_COMPARE_WITH_TIMEOUT(markerLines(mainMarker), 3, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(markerLines(padMarker), 2, 10000);
    }

    // What a launched program prints goes neither to Pellora's standard
    // output nor to its standard error: not into the terminal it was
    // started from.
    void launchedProgramsDoNotPrintIntoPellorasTerminal()
    {
        const QString marker = dir->path() + "/marker";
        const QString tool = dir->path() + "/talkative.sh";
        {
            QFile f(tool);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\necho launched-says-out\necho launched-says-err >&2\necho done >> '"
                    + QFile::encodeName(marker) + "'\n");
        }
        QVERIFY(QFile::setPermissions(tool, QFile::permissions(tool) | QFile::ExeOwner));
        Pellora app(dir->path());
        app.writeConfig(configDocument({{"KeypadMain/Num5", {{"fullFilePath", tool}, {"shortcuts", "Alt|Ctrl"}}}}));
        QVERIFY(app.start());
        xdo({"key", "ctrl+alt+5"});
        QTRY_COMPARE_WITH_TIMEOUT(markerLines(marker), 1, 10000);
        // Once Pellora has ended, all it was given to print has arrived.
        xdo({"key", "ctrl+alt+q"});
        QCOMPARE(app.waitExit(), 0);
        const QString out = QString::fromLocal8Bit(app.process.readAllStandardOutput());
        const QString err = app.log();
        QVERIFY2(err.contains("talkative.sh"), "Pellora's own log is on its standard error");
        QVERIFY2(!out.contains("launched-says") && !err.contains("launched-says"), qPrintable(out + err));
    }

    // The key's menu, driven as the user does: a right click, then an item.
    void keyMenuRenameDeleteAndTheClearedKeysHotkey()
    {
        const QString first = dir->path() + "/first.txt";
        const QString second = dir->path() + "/第二 file.txt";
        for (const QString &p : {first, second}) {
            QFile f(p);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        Pellora app(dir->path());
        app.writeConfig(configDocument({{"KeypadMain/Num3", {{"fullFilePath", first}, {"shortcuts", "Ctrl"}}}},
                                 QStringLiteral("300,200,640,520")));
        QVERIFY(app.start());
        const QPoint key = app.keyCentre(false, 0, 2);
        const qint64 pid = app.process.processId();
        const QStringList withoutMenu = windowsOf(pid);
        auto openKeyMenu = [&](const QPoint &at) {
            const QStringList before = windowsOf(pid);
            xdo({"mousemove", QString::number(at.x()), QString::number(at.y())});
            xdo({"click", "3"});
            return waitForNewWindow(pid, before);
        };
        // "重命名" is the second item; the new name is typed into the key once
        // the menu has closed (keys typed while it is open are the menu's).
        QVERIFY2(!openKeyMenu(key).isEmpty(), "the key's menu did not open");
        xdo({"key", "Down", "Down", "Return"});
        QVERIFY2(waitFor([&] { return windowsOf(pid) == withoutMenu; }), "the key's menu did not close");
        xdo({"type", "Weekly"});
        xdo({"key", "Return"});
        QTRY_COMPARE_WITH_TIMEOUT(keyAttribute(readDocument(app.config()), "KeypadMain", 3, "alias"),
                                  QStringLiteral("Weekly"), 10000);

        // "删除" comes just before the last item, "属性…". The menu opens where the pointer is; a
        // little way from the first place, or the two clicks, quicker than a
        // hand makes them, would count as a double click.
        const QPoint again = key + QPoint(0, 12);
        const QRect menu = openKeyMenu(again);
        QVERIFY2(!menu.isEmpty(), "the key's menu did not open");
        QCOMPARE(menu.topLeft(), again);
        xdo({"key", "Up", "Up", "Return"});
        QTRY_COMPARE_WITH_TIMEOUT(keyAttribute(readDocument(app.config()), "KeypadMain", 3, "fullFilePath"),
                                  QString(), 10000);
        // The name goes in a save of its own, after the target's.
        QTRY_COMPARE_WITH_TIMEOUT(keyAttribute(readDocument(app.config()), "KeypadMain", 3, "alias"), QString(), 10000);

        QProcess xclip;
        xclip.start(QStringLiteral("xclip"), {"-selection", "clipboard"});
        xclip.write(second.toUtf8());
        xclip.closeWriteChannel();
        QVERIFY(xclip.waitForFinished(5000));
        xdo({"key", "ctrl+3"});
        QTRY_COMPARE_WITH_TIMEOUT(keyAttribute(readDocument(app.config()), "KeypadMain", 3, "fullFilePath"), second,
                                  10000);
    }

    void dropFromAnotherProgramBindsTheKey()
    {
        const QString file = dir->path() + "/dropped doc.pdf";
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        Pellora app(dir->path());
        app.writeConfig(configDocument({}, QStringLiteral("400,200,640,520")));
        QVERIFY(app.start());
        QProcess source;
        source.start(QStringLiteral(DRAG_SOURCE_EXE), {file});
        QVERIFY(waitFor([] { return !visibleWindow("drag-source").isEmpty(); }));

        const QPoint key = app.keyCentre(false, 1, 1);
        xdo({"mousemove", "80", "80"});
        xdo({"mousedown", "1"});
        for (int i = 1; i <= 10; ++i)
            xdo({"mousemove", QString::number(80 + (key.x() - 80) * i / 10),
                 QString::number(80 + (key.y() - 80) * i / 10)});
        // A source keeps one position in flight and may skip the moves made
        // meanwhile: two answers to small moves on the key itself mean that
        // the target has seen the pointer there.
        QString answers;
        for (int nudge = 0; nudge < 2; ++nudge) {
            const int seen = answers.count(QLatin1String("status "));
            xdo({"mousemove", QString::number(key.x() + nudge), QString::number(key.y() + 1 - nudge)});
            QTRY_VERIFY_WITH_TIMEOUT((answers += QString::fromLatin1(source.readAllStandardOutput()))
                                             .count(QLatin1String("status ")) > seen,
                                     10000);
        }
        QVERIFY2(answers.trimmed().endsWith(QLatin1String("accepted")), qPrintable(answers));
        xdo({"mouseup", "1"});
        QTRY_COMPARE_WITH_TIMEOUT(keyAttribute(readDocument(app.config()), "KeypadMain", 5, "fullFilePath"), file,
                                  10000);
        source.kill();
        source.waitForFinished();
    }

    void dragOneKeyOntoAnother()
    {
        const QString a = dir->path() + "/a.txt";
        const QString b = dir->path() + "/b.txt";
        for (const QString &p : {a, b}) {
            QFile f(p);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        Pellora app(dir->path());
        // Each target's start options go with it.
        app.writeConfig(configDocument({{"KeypadMain/Num1",
                                         {{"fullFilePath", a}, {"alias", "first"}, {"arguments", "-v 'x y'"},
                                          {"bringForward", "1"}}},
                                        {"KeypadMain/Num2", {{"fullFilePath", b}, {"workingDirectory", dir->path()}}}},
                                       QStringLiteral("300,200,640,520")));
        QVERIFY(app.start());
        const QPoint from = app.keyCentre(false, 0, 0);
        const QPoint to = app.keyCentre(false, 0, 1);
        // Source and target are the same program: it sees the moves and the
        // release in the order they were made.
        xdo({"mousemove", QString::number(from.x()), QString::number(from.y())});
        xdo({"mousedown", "1"});
        for (int i = 1; i <= 10; ++i)
            xdo({"mousemove", QString::number(from.x() + (to.x() - from.x()) * i / 10), QString::number(from.y())});
        xdo({"mouseup", "1"});
        QTRY_COMPARE_WITH_TIMEOUT(keyAttribute(readDocument(app.config()), "KeypadMain", 1, "fullFilePath"), b,
                                  10000);
        const QDomDocument doc = readDocument(app.config());
        QCOMPARE(keyAttribute(doc, "KeypadMain", 2, "fullFilePath"), a);
        QCOMPARE(keyAttribute(doc, "KeypadMain", 1, "alias"), QStringLiteral("first"));
        // The options are saved after the targets, one after the other.
        auto options = [&app](int number) {
            const QDomDocument doc = readDocument(app.config());
            QStringList present;
            const QDomElement key =
                doc.documentElement().firstChildElement("KeypadMain").firstChildElement(QStringLiteral("Num%1").arg(number));
            for (const char *name : {"arguments", "workingDirectory", "bringForward"})
                if (key.hasAttribute(name))
                    present << name + QStringLiteral("=") + key.attribute(name);
            return present;
        };
        QTRY_COMPARE_WITH_TIMEOUT(options(1), QStringList{"workingDirectory=" + dir->path()}, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(options(2), (QStringList{"arguments=-v 'x y'", "bringForward=1"}), 10000);
    }

    // A key taken up shows itself under the pointer (not the toolkit's small
    // default picture), and put back where it was it launches nothing.
    void dragShowsTheKeyAndPuttingItBackLaunchesNothing()
    {
        const QString marker = dir->path() + "/marker";
        const QString tool = writeMarkerScript(dir->path() + "/tool.sh", marker);
        Pellora app(dir->path());
        app.writeConfig(configDocument({{"KeypadMain/Num1", {{"fullFilePath", tool}}}}, QStringLiteral("300,200,640,520")));
        QVERIFY(app.start());
        const qint64 pid = app.process.processId();
        const QPoint from = app.keyCentre(false, 0, 0);
        const QStringList before = windowsOf(pid);
        xdo({"mousemove", QString::number(from.x()), QString::number(from.y())});
        xdo({"mousedown", "1"});
        for (int i = 1; i <= 6; ++i)
            xdo({"mousemove", QString::number(from.x() + 10 * i), QString::number(from.y())});
        const QRect picture = waitForNewWindow(pid, before);
        // A key of a 640x520 window: about a third of the grid's width, a
        // sixth of the window's height less its margins.
        QVERIFY2(picture.width() > 120 && picture.height() > 50,
                 qPrintable(QStringLiteral("the drag shows %1x%2").arg(picture.width()).arg(picture.height())));
        for (int i = 5; i >= 0; --i)
            xdo({"mousemove", QString::number(from.x() + 10 * i), QString::number(from.y())});
        xdo({"mouseup", "1"});
        QVERIFY(waitFor([&] { return windowsOf(pid) == before; }));
        // The next click launches: once, not twice.
        xdo({"click", "1"});
        QTRY_COMPARE_WITH_TIMEOUT(markerLines(marker), 1, 10000);
        QCOMPARE(keyAttribute(readDocument(app.config()), "KeypadMain", 1, "fullFilePath"), tool);
        xdo({"key", "ctrl+alt+q"});
        QCOMPARE(app.waitExit(), 0);
        QCOMPARE(markerLines(marker), 1);
    }

    // The window from the keyboard alone, with the keys a user presses.
    void keyboardAlone()
    {
        const QString mainMarker = dir->path() + "/main marker";
        const QString padMarker = dir->path() + "/pad marker";
        const QString mainTool = writeMarkerScript(dir->path() + "/main tool.sh", mainMarker);
        const QString padTool = writeMarkerScript(dir->path() + "/pad tool.sh", padMarker);
        Pellora app(dir->path());
        app.writeConfig(configDocument({{"KeypadMain/Num1", {{"fullFilePath", mainTool}}},
                                        {"KeypadNumber/Num9", {{"fullFilePath", padTool}}}},
                                       QStringLiteral("300,200,640,520")));
        QVERIFY(app.start());
        const qint64 pid = app.process.processId();
        // The keyboard goes to the window (there is no window manager to
        // give it on a click); its first key has the focus.
        xdo({"windowfocus", "--sync", app.window()});
        xdo({"key", "Return"});
        QTRY_COMPARE_WITH_TIMEOUT(markerLines(mainMarker), 1, 10000);
        // Down the main grid's first column into the keypad's (7), right to 9.
        xdo({"key", "Down", "Down", "Down", "Right", "Right", "Return"});
        QTRY_COMPARE_WITH_TIMEOUT(markerLines(padMarker), 1, 10000);
        // Tab to keypad 4, back to 9, Space.
        xdo({"key", "Tab", "shift+Tab", "space"});
        QTRY_COMPARE_WITH_TIMEOUT(markerLines(padMarker), 2, 10000);

        // The Menu key opens the key's menu at the key; Escape closes it.
        const QStringList withoutMenu = windowsOf(pid);
        xdo({"key", "Menu"});
        const QRect menu = waitForNewWindow(pid, withoutMenu);
        QVERIFY2(!menu.isEmpty(), "the key's menu did not open");
        const QRect window = geometryOf(app.window());
        QVERIFY2(window.contains(menu.topLeft()), "the menu is not at the key");
        xdo({"key", "Escape"});
        QVERIFY2(waitFor([&] { return windowsOf(pid) == withoutMenu; }), "the key's menu did not close");

        // F2 renames; the Return that ends it launches nothing.
        xdo({"key", "F2"});
        xdo({"type", "Weekly"});
        xdo({"key", "Return"});
        QTRY_COMPARE_WITH_TIMEOUT(keyAttribute(readDocument(app.config()), "KeypadNumber", 9, "alias"),
                                  QStringLiteral("Weekly"), 10000);
        // The focus is back on the key: Return launches it.
        xdo({"key", "Return"});
        QTRY_COMPARE_WITH_TIMEOUT(markerLines(padMarker), 3, 10000);

        // Escape puts the window away, its place kept.
        xdo({"key", "Escape"});
        QVERIFY(app.waitVisible(false));
        QCOMPARE(readDocument(app.config()).documentElement().firstChildElement("System").firstChildElement("Window").attribute("x"),
                 QStringLiteral("300"));
        QVERIFY(app.process.state() == QProcess::Running);
        QCOMPARE(markerLines(padMarker), 3);
        QCOMPARE(markerLines(mainMarker), 1);
    }

    // Start-up with bound keys maps one top-level window: the program's
    // own. (Each bound key once put its icon up as a window of its own
    // while the window was built.)
    void startUpMapsOnlyTheWindow()
    {
        const QString file = dir->path() + "/bound.txt";
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QMap<QString, QMap<QString, QString>> keys;
        for (const char *grid : {"KeypadMain", "KeypadNumber"})
            for (int n = 1; n <= 8; ++n)
                keys[QStringLiteral("%1/Num%2").arg(grid).arg(n)] = {{"fullFilePath", file}};
        Pellora app(dir->path());
        app.writeConfig(configDocument(keys, QStringLiteral("300,200,640,520")));

        // An X client that hears of every window mapped on the root.
        xcb_connection_t *c = xcb_connect(nullptr, nullptr);
        QVERIFY(!xcb_connection_has_error(c));
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        std::free(xcb_request_check(c, xcb_change_window_attributes_checked(c, root, XCB_CW_EVENT_MASK, &mask)));

        QVERIFY(app.start());
        // Everything mapped until now reaches this client before the answer.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        QList<quint32> mapped;
        while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
            if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
                const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
                if (map->event == root)
                    mapped << map->window;
            }
            std::free(event);
        }
        xcb_disconnect(c);
        QCOMPARE(mapped, QList<quint32>{app.window().toUInt()});
    }

    void damagedConfigStillStarts_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("keptAside");
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("truncated") << configDocument({}).left(200) << true;
        QTest::newRow("binary") << QByteArray("\x00\x01\xff\xfe garbage \x80\x81", 16) << true;
        QTest::newRow("not xml") << QByteArray("x = 1\n[System]\n") << true;
        QTest::newRow("another root") << QByteArray("<?xml version=\"1.0\"?>\n<Other><System/></Other>\n") << true;
        QTest::newRow("deep nesting") << QByteArray("<Application>") + QByteArray("<a>").repeated(200000) << true;
        QTest::newRow("10 MB") << QByteArray("<Application><System>") +
                                      QByteArray("<Pad v=\"0123456789\"/>").repeated(500000) +
                                      QByteArray("</System></Application>")
                               << true;
        QTest::newRow("window not numbers")
            << configDocument({}).replace("<Window/>", "<Window x=\"a\" y=\"-\" width=\"\" height=\"9z\"/>") << false;
    }
    void damagedConfigStillStarts()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, keptAside);
        Pellora app(dir->path());
        app.writeConfig(content);
        QVERIFY(app.start());
        const QDomElement root = readDocument(app.config()).documentElement();
        QCOMPARE(root.tagName(), QStringLiteral("Application"));
        QVERIFY(!root.firstChildElement("KeypadNumber").firstChildElement("Num9").isNull());
        const QStringList aside = QDir(dir->path()).entryList({"config.broken-*"}, QDir::Files);
        QCOMPARE(aside.size(), keptAside ? 1 : 0);
        if (keptAside) {
            QFile kept(dir->path() + "/" + aside.first());
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), content);
        }
        xdo({"key", "ctrl+alt+q"});
        QCOMPARE(app.waitExit(), 0);
    }

    void secondCopyIsRefusedTheHeldHotkeys()
    {
        QTemporaryDir other;
        Pellora first(dir->path());
        QVERIFY(first.start());
        Pellora second(other.path());
        QVERIFY(second.start());
        QTRY_VERIFY_WITH_TIMEOUT(second.log().count("QxtGlobalShortcut failed to register") >= 3, 10000);
        xdo({"key", "ctrl+alt+0"});
        QVERIFY(first.waitVisible(false));
        QVERIFY(second.windowVisible());
        xdo({"key", "ctrl+alt+q"});
        QCOMPARE(first.waitExit(), 0);
        QVERIFY(second.process.state() == QProcess::Running);
    }

    // A second start of the same program brings the running copy's window to
    // the front and ends with status 0, touching nothing of the file.
    void secondStartShowsTheRunningCopy()
    {
        Pellora first(dir->path());
        QVERIFY(first.start());
        // Closed to the tray.
        xdo({"key", "ctrl+alt+0"});
        QVERIFY(first.waitVisible(false));
        // Another program has the focus.
        QProcess other;
        other.start(QStringLiteral(DRAG_SOURCE_EXE), {dir->path()});
        QString otherWindow;
        QTRY_VERIFY_WITH_TIMEOUT(!(otherWindow = visibleWindow("drag-source")).isEmpty(), 10000);
        xdo({"windowfocus", "--sync", otherWindow});
        const FileState config = fileState(first.config());
        QVERIFY(!config.bytes.isEmpty());
        const QStringList files = QDir(dir->path()).entryList(QDir::Files | QDir::Hidden);

        QString said;
        QCOMPARE(first.startAnotherCopy(&said), 0);
        // It found the running copy's lock held, and took it for nothing else.
        QVERIFY2(said.contains("Pellora already runs with this configuration") && !said.contains("[WARNING]"),
                 qPrintable(said));

        QVERIFY(first.waitVisible(true));
        QTRY_COMPARE_WITH_TIMEOUT(run(QStringLiteral("xdotool"), {"getwindowfocus"}), first.window(), 10000);
        QCOMPARE(visibleWindowsOf(QStringLiteral("Tallisk")).size(), 1);
        QVERIFY(fileState(first.config()) == config);
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), files);
        QVERIFY(first.process.state() == QProcess::Running);
        other.kill();
        other.waitForFinished();

        // The one that runs is the one with the hotkeys; its lock goes with it.
        QVERIFY(QFile::exists(first.config() + ".lock"));
        xdo({"key", "ctrl+alt+q"});
        QCOMPARE(first.waitExit(), 0);
        QVERIFY(!QFile::exists(first.config() + ".lock"));
    }

    // Two starts at the same moment on a folder with no file yet: one runs,
    // the other ends with status 0, and the file is whole.
    void twoStartsAtOnce()
    {
        for (int round = 0; round < 3; ++round) {
            QTemporaryDir folder;
            QVERIFY(folder.isValid());
            Pellora a(folder.path());
            Pellora b(folder.path());
            QVERIFY(a.launch());
            QVERIFY(b.launch());
            Pellora *ended = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((ended = a.process.state() == QProcess::NotRunning ? &a
                                              : b.process.state() == QProcess::NotRunning ? &b
                                                                                          : nullptr),
                                     60000);
            Pellora *running = ended == &a ? &b : &a;
            QCOMPARE(ended->waitExit(), 0);
            QVERIFY2(running->waitVisible(true), qPrintable(ended->log()));
            QCOMPARE(visibleWindowsOf(QStringLiteral("Tallisk")).size(), 1);
            QVERIFY(running->process.state() == QProcess::Running);

            const QDomElement root = readDocument(running->config()).documentElement();
            QCOMPARE(root.tagName(), QStringLiteral("Application"));
            QVERIFY(!root.firstChildElement("KeypadNumber").firstChildElement("Num9").isNull());
            QCOMPARE(QDir(folder.path()).entryList({"config.broken-*"}, QDir::Files).size(), 0);
            xdo({"key", "ctrl+alt+q"});
            QCOMPARE(running->waitExit(), 0);
        }
    }

    // A copy killed with SIGKILL leaves its lock behind; the next start takes
    // it over, and a start after that finds the new copy.
    void startAfterKill()
    {
        Pellora killed(dir->path());
        QVERIFY(killed.start());
        killed.process.kill();
        QVERIFY(killed.process.waitForFinished(10000));
        QCOMPARE(killed.process.exitStatus(), QProcess::CrashExit);
        QVERIFY(QFile::exists(killed.config() + ".lock"));

        Pellora next(dir->path());
        QVERIFY(next.start());
        xdo({"key", "ctrl+alt+0"});
        QVERIFY(next.waitVisible(false));

        QCOMPARE(next.startAnotherCopy(), 0);
        QVERIFY(next.waitVisible(true));
        xdo({"key", "ctrl+alt+q"});
        QCOMPARE(next.waitExit(), 0);
    }

    // A lock that only looks held: it names the new start itself (a copy
    // killed before, its process id given to the next start, as Windows and
    // Wine do), or a process called Pellora that does not answer on the
    // socket, or it was cut short (empty after a power loss). The start takes
    // it over and shows its window; the next start finds it.
    void startTakesOverALockNobodyAnswersFor_data()
    {
        QTest::addColumn<int>("planted");
        QTest::newRow("names the start itself") << int(Planted::NamesItself);
        QTest::newRow("names a process that does not answer") << int(Planted::SilentProcess);
        QTest::newRow("empty") << int(Planted::Empty);
    }
    void startTakesOverALockNobodyAnswersFor()
    {
        QFETCH(int, planted);
        Pellora app(dir->path() + "/app");
        const QString lock = app.config() + ".lock";
        QProcess silent;
        if (planted == int(Planted::NamesItself)) {
            // The shell writes its own process id, which the program keeps.
            app.runAs = QStringList{"sh", "-c", "printf '%s\\n%s' \"$$\" \"$1\" > \"$2\"; exec \"$3\"", "sh",
                                    QString::fromUtf8(lockAfterProcessId()), lock};
        } else if (planted == int(Planted::Empty)) {
            QFile cut(lock);
            QVERIFY(cut.open(QIODevice::WriteOnly));
        } else {
            // Another program under the same name: Qt's own check takes it
            // for the running copy.
            const QString other = dir->path() + "/other/Pellora";
            QVERIFY(QDir().mkpath(dir->path() + "/other"));
            QVERIFY(QFile::copy(QStandardPaths::findExecutable("sleep"), other));
            silent.start(other, {"600"});
            QVERIFY(silent.waitForStarted());
            QFile planted(lock);
            QVERIFY(planted.open(QIODevice::WriteOnly));
            planted.write(QByteArray::number(silent.processId()) + "\n" + lockAfterProcessId());
        }

        QVERIFY(app.start());
        QVERIFY(app.process.state() == QProcess::Running);
        xdo({"key", "ctrl+alt+0"});
        QVERIFY(app.waitVisible(false));
        app.runAs.clear();
        QCOMPARE(app.startAnotherCopy(), 0);
        QVERIFY(app.waitVisible(true));
        QCOMPARE(visibleWindowsOf(QStringLiteral("Tallisk")).size(), 1);
        if (planted == int(Planted::SilentProcess))
            QVERIFY(silent.state() == QProcess::Running);
        xdo({"key", "ctrl+alt+q"});
        QCOMPARE(app.waitExit(), 0);
        QVERIFY(!QFile::exists(lock));
        silent.kill();
        silent.waitForFinished();
    }

    // An installed program, its folder not the user's: the copy started on
    // the file beside it carries the document over to the user's folder at
    // its first change, and a start after that still finds it rather than
    // running a second copy on the user's file.
    void oneCopyAcrossTheCarryOver()
    {
        QVERIFY(QFile::setPermissions(dir->path(), kReadable));
        const QString home = dir->path() + "/home";
        Pellora first(dir->path() + "/installed");
        QVERIFY(QFile::setPermissions(first.folder, kReadable));
        first.writeConfig(configDocument({}));
        QVERIFY(runAsNobody(first, home));
        const QString perUser = home + "/.config/Pellora/config";
        QVERIFY(first.start());
        QVERIFY(!QFile::exists(perUser));

        // Hiding the window stores its place: the first change.
        xdo({"key", "ctrl+alt+0"});
        QVERIFY(first.waitVisible(false));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(perUser), 10000);

        QCOMPARE(first.startAnotherCopy(), 0);
        QVERIFY(first.waitVisible(true));
        QCOMPARE(visibleWindowsOf(QStringLiteral("Tallisk")).size(), 1);
        QVERIFY(first.process.state() == QProcess::Running);
        xdo({"key", "ctrl+alt+q"});
        QCOMPARE(first.waitExit(), 0);

        // Once the first copy has ended, a start on the user's file runs.
        QVERIFY(first.start());
        QCOMPARE(first.startAnotherCopy(), 0);
        QCOMPARE(visibleWindowsOf(QStringLiteral("Tallisk")).size(), 1);
        xdo({"key", "ctrl+alt+q"});
        QCOMPARE(first.waitExit(), 0);
    }

    // Another user cannot stand in for the running copy: a listener of
    // theirs on the name a later start would ask in the shared temporary
    // folder neither keeps the copy from listening nor answers for it.
    void anotherUsersListenerIsNotTheRunningCopy()
    {
        constexpr uid_t other = 65533;
        QVERIFY(QFile::setPermissions(dir->path(), kReadable));
        Pellora app(dir->path() + "/app");
        QVERIFY(runAsNobody(app, dir->path() + "/home"));
        QCOMPARE(::chown(QFile::encodeName(app.folder).constData(), kNobody, kNogroup), 0);
        // The name a start on this configuration has always asked at.
        const QString config = QFileInfo(app.folder).canonicalFilePath() + "/config";
        const QString name = QDir::tempPath() + "/pellora-"
            + QString::fromLatin1(
                  QCryptographicHash::hash(config.toUtf8(), QCryptographicHash::Sha256).toHex().left(24));
        const QString squatterExe = dir->path() + "/socket_squatter";
        QVERIFY(QFile::copy(QStringLiteral(SOCKET_SQUATTER_EXE), squatterExe));
        QProcess squatter;
        squatter.start("setpriv", {QStringLiteral("--reuid=%1").arg(other), QStringLiteral("--regid=%1").arg(other),
                                   "--clear-groups", "--", squatterExe, name});
        QVERIFY(squatter.waitForStarted());
        QVERIFY2(squatter.waitForReadyRead(10000) && squatter.readAllStandardOutput().contains("listening"),
                 squatter.readAllStandardError().constData());

        QVERIFY(app.start());
        xdo({"key", "ctrl+alt+0"});
        QVERIFY(app.waitVisible(false));
        QCOMPARE(app.startAnotherCopy(), 0);
        QVERIFY(app.waitVisible(true));
        xdo({"key", "ctrl+alt+q"});
        QCOMPARE(app.waitExit(), 0);
        squatter.kill();
        squatter.waitForFinished();
        QFile::remove(name);
    }

    // The running copy's socket lies in the user's private runtime folder and
    // answers only the user's own starts, and only a short request: a
    // connection from another user (here root, who can reach the folder) or
    // one that sends a long run of bytes with no end of line is dropped
    // unanswered, and the window stays as it was. A real later start still
    // shows it.
    void onlyTheUsersShortRequestIsAnswered_data()
    {
        QTest::addColumn<bool>("otherUser");
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("another user asks to show") << true << QByteArray("show\n");
        QTest::newRow("endless request") << false << QByteArray(8 << 20, 'x');
    }
    void onlyTheUsersShortRequestIsAnswered()
    {
        QFETCH(bool, otherUser);
        QFETCH(QByteArray, request);
        QVERIFY(QFile::setPermissions(dir->path(), kReadable));
        const QString home = dir->path() + "/home";
        Pellora app(dir->path() + "/app");
        // A runtime folder of this test's own: sockets left by the copies of
        // other tests are not in it.
        const QString runtime = home + "/runtime";
        if (otherUser) {
            QVERIFY(runAsNobody(app, home));
            QCOMPARE(::chown(QFile::encodeName(app.folder).constData(), kNobody, kNogroup), 0);
        } else {
            QVERIFY(QDir().mkpath(runtime));
            QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert("XDG_RUNTIME_DIR", runtime);
            app.process.setProcessEnvironment(environment);
        }
        QVERIFY(app.start());
        xdo({"key", "ctrl+alt+0"});
        QVERIFY(app.waitVisible(false));

        const QString path = socketIn(runtime);
        QVERIFY2(!path.isEmpty(), "no socket in the user's runtime folder");
        QLocalSocket socket;
        socket.connectToServer(path);
        QVERIFY(socket.waitForConnected(5000));
        qint64 written = 0;
        connect(&socket, &QLocalSocket::bytesWritten, [&written](qint64 bytes) { written += bytes; });
        socket.write(request);
        QByteArray answer;
        QTRY_VERIFY_WITH_TIMEOUT((answer += socket.readAll(), socket.state() == QLocalSocket::UnconnectedState),
                                 15000);
        QCOMPARE(answer, QByteArray());
        // Dropped after a few bytes: most of a long request never got through.
        if (request.size() > (1 << 20))
            QVERIFY2(written < request.size() / 2, qPrintable(QString::number(written)));
        QVERIFY(!app.windowVisible());
        QVERIFY(app.process.state() == QProcess::Running);

        QCOMPARE(app.startAnotherCopy(), 0);
        QVERIFY(app.waitVisible(true));
        xdo({"key", "ctrl+alt+q"});
        QCOMPARE(app.waitExit(), 0);
        // Its socket went with it.
        QCOMPARE(socketIn(runtime), QString());
    }

    // Without XDG_RUNTIME_DIR the running copy listens in a private folder of
    // its own in the temporary folder, or, where another user has taken that
    // name, in the user's cache folder: later starts still find it, and
    // nothing of it lies in the other user's folder.
    void startsFoundWithoutRuntimeFolder_data()
    {
        QTest::addColumn<bool>("folderTaken");
        QTest::newRow("temporary folder") << false;
        QTest::newRow("its name taken by another user") << true;
    }
    void startsFoundWithoutRuntimeFolder()
    {
        QFETCH(bool, folderTaken);
        constexpr uid_t other = 65533;
        QVERIFY(QFile::setPermissions(dir->path(), kReadable));
        const QString temporary = dir->path() + "/tmp";
        QVERIFY(QDir().mkpath(temporary));
        QCOMPARE(::chmod(QFile::encodeName(temporary).constData(), 01777), 0);
        const QString own = temporary + QStringLiteral("/pellora-%1").arg(kNobody);
        if (folderTaken) {
            QVERIFY(QDir().mkpath(own));
            QCOMPARE(::chmod(QFile::encodeName(own).constData(), 0777), 0);
            QCOMPARE(::chown(QFile::encodeName(own).constData(), other, other), 0);
        }
        Pellora app(dir->path() + "/app");
        QVERIFY(runAsNobody(app, dir->path() + "/home"));
        QCOMPARE(::chown(QFile::encodeName(app.folder).constData(), kNobody, kNogroup), 0);
        QProcessEnvironment environment = app.process.processEnvironment();
        environment.remove("XDG_RUNTIME_DIR");
        environment.insert("TMPDIR", temporary);
        app.process.setProcessEnvironment(environment);

        QVERIFY(app.start());
        if (folderTaken) {
            QCOMPARE(socketIn(own), QString());
            QVERIFY(!socketIn(dir->path() + "/home/cache/Pellora/instance").isEmpty());
        } else {
            QVERIFY(!socketIn(own).isEmpty());
            struct stat st;
            QCOMPARE(::lstat(QFile::encodeName(own).constData(), &st), 0);
            QCOMPARE(st.st_uid, kNobody);
            QCOMPARE(st.st_mode & 0777, mode_t(0700));
        }
        xdo({"key", "ctrl+alt+0"});
        QVERIFY(app.waitVisible(false));
        QCOMPARE(app.startAnotherCopy(), 0);
        QVERIFY(app.waitVisible(true));
        xdo({"key", "ctrl+alt+q"});
        QCOMPARE(app.waitExit(), 0);
    }

    // The tray icon as the user meets it: a left click shows the hidden
    // window, a right click opens the menu and shows nothing; "设置Python路径"
    // asks for the interpreter in a file dialog; "退出" quits.
    void trayIconAndItsMenu()
    {
        const QString python = dir->path() + "/python3";
        {
            QFile f(python);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        TrayHost tray;
        QVERIFY(tray.start());
        Pellora app(dir->path());
        QVERIFY(app.start());
        const qint64 pid = app.process.processId();
        QString icon;
        QVERIFY(waitFor([&] { return !(icon = embeddedTrayIcon(pid)).isEmpty(); }));
        // It shows the program's picture, not an empty slot of the panel.
        QVERIFY2(waitFor([&] { return coloursShown(icon) >= 8; }),
                 qPrintable(QString("the tray icon shows %1 colour(s)").arg(coloursShown(icon))));

        xdo({"key", "ctrl+alt+0"});
        QVERIFY(app.waitVisible(false));
        const QStringList before = windowsOf(pid);
        xdo({"mousemove", "--window", icon, "5", "5"});
        xdo({"click", "3"});
        QVERIFY2(!waitForNewWindow(pid, before).isEmpty(), "the tray menu did not open");
        QVERIFY(!app.windowVisible());
        xdo({"key", "Escape"});
        QVERIFY(waitFor([&] { return windowsOf(pid) == before; }));
        QVERIFY(!app.windowVisible());

        xdo({"mousemove", "--window", icon, "5", "5"});
        xdo({"click", "1"});
        QVERIFY(app.waitVisible(true));

        // "设置Python路径" is the second item.
        QVERIFY(chooseFromTrayMenu(pid, {"Down", "Down", "Return"}));
        QString files;
        QVERIFY2(waitFor([&] { return !(files = visibleWindow("Open File")).isEmpty(); }), "no file dialog");
        xdo({"windowfocus", "--sync", files});
        xdo({"type", python});
        xdo({"key", "Return"});
        QVERIFY(waitFor([&] { return visibleWindow("Open File").isEmpty(); }));
        QTRY_COMPARE_WITH_TIMEOUT(readDocument(app.config())
                                      .documentElement()
                                      .firstChildElement("ScriptInterpreter")
                                      .firstChildElement("Python")
                                      .attribute("path"),
                                  python, 10000);

        QVERIFY(chooseFromTrayMenu(pid, {"Up", "Return"})); // "退出" is the last item
        QCOMPARE(app.waitExit(), 0);
    }

    // The executable speaks the desktop's language as the environment names
    // it, with no generated locale behind it: "清空所有设置" asks under the
    // title "提示" on a Chinese desktop, in English on an English one; the
    // answer "no" (Escape) keeps the keys.
    void interfaceFollowsTheDesktopsLanguage_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("title");
        QTest::newRow("zh_CN") << "zh_CN.UTF-8" << "提示";
        QTest::newRow("en_US") << "en_US.UTF-8" << "Clear all keys";
    }
    void interfaceFollowsTheDesktopsLanguage()
    {
        QFETCH(QString, lang);
        QFETCH(QString, title);
        TrayHost tray;
        QVERIFY(tray.start());
        Pellora app(dir->path());
        app.writeConfig(QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Application><KeypadMain>"
                                   "<Num1 fullFilePath=\"")
                        + QFile::encodeName(dir->path()) + "\" alias=\"kept\" shortcuts=\"\"/></KeypadMain></Application>\n");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
            environment.remove(name);
        environment.insert("LANG", lang);
        app.process.setProcessEnvironment(environment);
        QVERIFY(app.start());
        const qint64 pid = app.process.processId();

        // "清空所有设置" is the fourth item.
        QVERIFY(chooseFromTrayMenu(pid, {"Down", "Down", "Down", "Down", "Return"}));
        // By the names themselves: xdotool's pattern does not match every
        // script in every locale.
        const auto titled = [pid](const QString &name) {
            for (const QString &id : windowsOf(pid))
                if (run(QStringLiteral("xdotool"), {"getwindowname", id}).trimmed() == name)
                    return id;
            return QString();
        };
        QString box;
        QVERIFY2(waitFor([&] { return !(box = titled(title)).isEmpty(); }), qPrintable("no window titled " + title));
        xdo({"windowfocus", "--sync", box});
        xdo({"key", "Escape"});
        QVERIFY(waitFor([&] { return titled(title).isEmpty(); }));
        QCOMPARE(readDocument(app.config())
                     .documentElement()
                     .firstChildElement("KeypadMain")
                     .firstChildElement("Num1")
                     .attribute("alias"),
                 QStringLiteral("kept"));
        xdo({"key", "ctrl+alt+q"});
        QCOMPARE(app.waitExit(), 0);
    }

    // The tray icon's click and "设置" bring the shown window out from under
    // another program's window, with the focus, as a second start does.
    void trayBringsACoveredWindowToTheFront_data()
    {
        QTest::addColumn<bool>("fromMenu");
        QTest::newRow("click on the icon") << false;
        QTest::newRow("设置") << true;
    }
    void trayBringsACoveredWindowToTheFront()
    {
        QFETCH(bool, fromMenu);
        TrayHost tray;
        QVERIFY(tray.start());
        Pellora app(dir->path());
        QVERIFY(app.start());
        const qint64 pid = app.process.processId();
        QString icon;
        QVERIFY(waitFor([&] { return !(icon = embeddedTrayIcon(pid)).isEmpty(); }));
        const QString mine = app.window();
        const QRect area = geometryOf(mine);

        QProcess other;
        other.start(QStringLiteral(DRAG_SOURCE_EXE), {dir->path()});
        QString otherWindow;
        QTRY_VERIFY_WITH_TIMEOUT(!(otherWindow = visibleWindow("drag-source")).isEmpty(), 10000);
        xdo({"windowmove", "--sync", otherWindow, QString::number(area.x()), QString::number(area.y())});
        xdo({"windowsize", "--sync", otherWindow, QString::number(area.width()), QString::number(area.height())});
        xdo({"windowraise", otherWindow});
        xdo({"windowfocus", "--sync", otherWindow});
        auto above = [](const QString &upper, const QString &lower) {
            const QStringList stack = stackingOrder();
            return stack.indexOf(upper) > stack.indexOf(lower) && stack.indexOf(lower) >= 0;
        };
        QTRY_VERIFY_WITH_TIMEOUT(above(otherWindow, mine), 10000);
        QCOMPARE(run(QStringLiteral("xdotool"), {"getwindowfocus"}), otherWindow);

        if (fromMenu) {
            QVERIFY(chooseFromTrayMenu(pid, {"Down", "Return"})); // "设置" is the first item
        } else {
            xdo({"mousemove", "--window", icon, "5", "5"});
            xdo({"click", "1"});
        }
        QTRY_VERIFY_WITH_TIMEOUT(above(mine, otherWindow), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(run(QStringLiteral("xdotool"), {"getwindowfocus"}), mine, 10000);
        QVERIFY(app.windowVisible());
        other.kill();
        other.waitForFinished();
        xdo({"key", "ctrl+alt+q"});
        QCOMPARE(app.waitExit(), 0);
    }

    // "帮助" of a copy that is nothing but the executable opens the page built
    // into it, through the desktop's opener (here one that notes what it
    // gets): a copy in a folder of the user's, and an installed one, in a
    // folder the user cannot write.
    void helpOpensFromTheExecutableAlone_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("linkPlanted");
        QTest::newRow("copied") << false << false;
        QTest::newRow("installed") << true << false;
        // A link in the page's place, to a file of the user's: the page
        // replaces the link and the file stays as it was.
        QTest::newRow("copied, a link in the page's place") << false << true;
    }
    void helpOpensFromTheExecutableAlone()
    {
        QFETCH(bool, installed);
        QFETCH(bool, linkPlanted);
        constexpr uid_t nobody = 65534;
        constexpr gid_t nogroup = 65534;
        const QString bin = dir->path() + "/bin";
        const QString home = dir->path() + "/home";
        const QString opened = home + "/opened";
        QVERIFY(QDir().mkpath(bin));
        QVERIFY(QDir().mkpath(home + "/runtime"));
        {
            QFile opener(bin + "/xdg-open");
            QVERIFY(opener.open(QIODevice::WriteOnly));
            opener.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + QFile::encodeName(opened) + "'\n");
        }
        const QFileDevice::Permissions readable = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther
            | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
        QVERIFY(QFile::setPermissions(bin + "/xdg-open", readable | QFile::WriteOwner));
        QVERIFY(QFile::setPermissions(dir->path(), readable | QFile::WriteOwner));
        QVERIFY(QFile::setPermissions(home + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        if (installed)
            for (const QString &path : {home, home + "/runtime"})
                QCOMPARE(::chown(QFile::encodeName(path).constData(), nobody, nogroup), 0);

        const QString precious = dir->path() + "/precious";
        if (linkPlanted) {
            QVERIFY(QDir().mkpath(home + "/cache/Pellora"));
            QFile file(precious);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("precious");
            file.close();
            QVERIFY(QFile::link(precious, home + "/cache/Pellora/help.html"));
        }

        TrayHost tray;
        QVERIFY(tray.start());
        Pellora app(dir->path() + (installed ? "/installed/bin" : "/only the executable"));
        QCOMPARE(QDir(app.folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"Pellora"});
        if (installed) {
            for (const QString &path : {dir->path() + "/installed", app.folder})
                QVERIFY(QFile::setPermissions(path, readable | QFile::WriteOwner));
            QVERIFY(QFile::setPermissions(app.exe, readable | QFile::WriteOwner));
            app.runAs = QStringList{"setpriv", QStringLiteral("--reuid=%1").arg(nobody),
                                    QStringLiteral("--regid=%1").arg(nogroup), "--clear-groups", "--"};
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PATH", bin + ":" + environment.value("PATH"));
        environment.insert("HOME", home);
        environment.insert("XDG_CONFIG_HOME", home + "/.config");
        environment.insert("XDG_CACHE_HOME", home + "/cache");
        environment.insert("XDG_RUNTIME_DIR", home + "/runtime");
        environment.remove("DBUS_SESSION_BUS_ADDRESS");
        app.process.setProcessEnvironment(environment);
        QVERIFY(app.start());

        // "帮助" is the third item.
        QVERIFY(chooseFromTrayMenu(app.process.processId(), {"Down", "Down", "Down", "Return"}));
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(opened).size() > 0, 10000);

        QFile record(opened);
        QVERIFY(record.open(QIODevice::ReadOnly));
        const QString address = QString::fromUtf8(record.readAll()).trimmed();
        const QUrl url(address);
        const QString page = url.isLocalFile() ? url.toLocalFile() : address;
        QVERIFY2(page.startsWith(home + "/cache/"), qPrintable(address));
        QFile shown(page), source(QStringLiteral(PELLORA_HELP_PAGE));
        QVERIFY2(shown.open(QIODevice::ReadOnly), qPrintable(page));
        QVERIFY(source.open(QIODevice::ReadOnly));
        QCOMPARE(shown.readAll(), source.readAll());
        if (linkPlanted) {
            QFile file(precious);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("precious"));
        }
        xdo({"key", "ctrl+alt+q"});
        QCOMPARE(app.waitExit(), 0);
        // Nothing was left beside an installed program: its settings live in
        // the user's configuration folder.
        if (installed) {
            QCOMPARE(QDir(app.folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                     QStringList{"Pellora"});
            const QDomElement root = readDocument(home + "/.config/Pellora/config").documentElement();
            QCOMPARE(root.tagName(), QStringLiteral("Application"));
            QVERIFY(!root.firstChildElement("KeypadNumber").firstChildElement("Num9").isNull());
        }
    }
};

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_e2e.moc"
