#include "WaitFor.h"
#include "PelloraProgram.h"
#include "ProgramFixture.h"
#include "XTools.h"

#include <QDir>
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

// Clicks the last item of a menu that stands at that place.
void clickLastItem(const QRect &menu)
{
    xdo({"mousemove", QString::number(menu.center().x()), QString::number(menu.bottom() - 10), "click", "1"});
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

        // "删除" is the last item. The menu opens where the pointer is; a
        // little way from the first place, or the two clicks, quicker than a
        // hand makes them, would count as a double click.
        const QPoint again = key + QPoint(0, 12);
        const QRect menu = openKeyMenu(again);
        QVERIFY2(!menu.isEmpty(), "the key's menu did not open");
        QCOMPARE(menu.topLeft(), again);
        clickLastItem(menu);
        QTRY_COMPARE_WITH_TIMEOUT(keyAttribute(readDocument(app.config()), "KeypadMain", 3, "fullFilePath"),
                                  QString(), 10000);
        QCOMPARE(keyAttribute(readDocument(app.config()), "KeypadMain", 3, "alias"), QString());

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
        app.writeConfig(configDocument({{"KeypadMain/Num1", {{"fullFilePath", a}, {"alias", "first"}}},
                                  {"KeypadMain/Num2", {{"fullFilePath", b}}}},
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

        QCOMPARE(first.startAnotherCopy(), 0);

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

    // "帮助" of a copy that is nothing but the executable opens the page built
    // into it, through the desktop's opener (here one that notes what it
    // gets): a copy in a folder of the user's, and an installed one, in a
    // folder the user cannot write.
    void helpOpensFromTheExecutableAlone_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::newRow("copied") << false;
        QTest::newRow("installed") << true;
    }
    void helpOpensFromTheExecutableAlone()
    {
        QFETCH(bool, installed);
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
