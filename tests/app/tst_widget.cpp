/*
 * Runs the whole main window inside a Qt Test process and judges it by what it leaves behind:
 * attributes in the configuration document, recorded hotkey and shell calls, and the state of its
 * widgets. Around each test function and data row, init() builds a new temporary folder with a
 * default document and new recorders, and cleanup() takes the recorders away again. Tests about
 * start-up store their settings before they construct the window, then read the document back
 * afterwards. Modal dialogs block the call that opens them, so their answers are queued on the
 * event loop beforehand. Quitting is diverted into a list of exit codes, which lets the process
 * live on to the next test.
 */
#include "store/ConfigDocument.h"
#include "WindowParts.h"
#include "system/InterpreterDiscovery.h"
#include "system/common_functions.h"
#include "LogCapture.h"
#include "keys/PushButton.h"
#include "store/QtXMLHelper.h"
#include "RecordingHotkeys.h"
#include "RecordingShell.h"
#include "app/Widget.h"
#include "ui_Widget.h"
#include "app/ScriptPathSettingDialog.h"
#include "system/UserNotice.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileDialog>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

// The main window in-process: the configuration is a temporary file, the
// system's hotkeys and the desktop are recording stand-ins.
class TestWidget : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    // Has to exist before a test constructs its window, because the constructor already registers
    // hotkeys. The window is a local of the test function, so it is gone before cleanup() drops
    // this recorder.
    std::unique_ptr<RecordingHotkeys> hotkeys;
    // Collects the launches a test causes. Tests clear its list halfway when they want to show
    // that nothing further was launched.
    std::unique_ptr<RecordingShell> shell;
    // Status codes passed to the exit function since init(). An empty list means the window was
    // closed or hidden without the program being asked to quit.
    QList<int> exits;

    // Creates an empty file in the test's folder and returns its full path. Calling it again with
    // the same name brings a deleted file back at the same path, which
    // launchingAGoneFileShowsItMissing() relies on.
    QString file(const QString &name)
    {
        const QString p = dir->path() + QLatin1Char('/') + name;
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        return p;
    }
    // The path names the innermost element first: {"Window", "System"} is the Window element
    // inside System, as the layout check in resetSystemParameters() shows. An absent attribute and
    // an empty one can look alike here; readDocumentKey() is there for tests that must tell them
    // apart.
    static QString attr(const QStringList &path, const QString &name, bool *found = nullptr)
    {
        return QtXMLHelper(configFilePath(), path).nodeAttribute(name, found);
    }
    // Parses the file with QDomDocument, past QtXMLHelper, so that hasAttribute() can distinguish
    // a removed attribute from an empty one. For example, true and 5 give KeypadNumber/Num5. If
    // the file can't be opened or an element is missing, the result is a null element, on which
    // hasAttribute() is false.
    static QDomElement readDocumentKey(bool keypad, int number)
    {
        QDomDocument dom;
        QFile f(configFilePath());
        if (f.open(QIODevice::ReadOnly))
            dom.setContent(&f);
        return dom.documentElement()
            .firstChildElement(keypad ? "KeypadNumber" : "KeypadMain")
            .firstChildElement(QStringLiteral("Num%1").arg(number));
    }
    // Takes the same innermost-first path as attr(). A setting that the window is to see at
    // start-up must be written before the window is constructed.
    static void setAttr(const QStringList &path, const QString &name, const QVariant &value)
    {
        QtXMLHelper(configFilePath(), path).setNodeAttribute(name, value);
    }
    // Matches the whole text, so a toggling item has to be looked up by the text it has at that
    // moment: once the keypad is hidden, its item is found as "显示小键盘" and no longer as "隐藏小键盘".
    // Tests that click such an item twice keep the pointer instead. Returns null when nothing
    // matches.
    static QAction *menuAction(QMenu *menu, const QString &text)
    {
        for (QAction *a : menu->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }
    // Answers the next modal message box by clicking the button with this text,
    // with Escape when the text is empty, or with Enter on whatever has the
    // box's focus for "Enter".
    static void answerNextBox(const QString &button)
    {
        // Must be called before the box is opened, since opening it blocks the caller. The timer
        // then fires inside the box's own event loop. If it fires while no message box is up yet,
        // it queues itself again and so keeps polling until one appears.
        QTimer::singleShot(0, [button] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box) {
                answerNextBox(button);
                return;
            }
            if (button.isEmpty()) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            if (button == QLatin1String("Enter")) {
                // Return goes to the focused child because that is where a real key press would
                // land, which shows what Enter does by default. The box itself is the fallback
                // when none of its children has the focus.
                QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Return);
                return;
            }
            for (QAbstractButton *b : box->buttons())
                if (b->text() == button)
                    QTest::mouseClick(b, Qt::LeftButton);
        });
    }

private Q_SLOTS:
    // exitFunction() hands out a reference to a callable that outlives any single window, so
    // replacing it once covers the whole run. Without this, the quit tests would end the process
    // instead of recording a status.
    void initTestCase()
    {
        Widget::exitFunction() = [this](int status) { exits << status; };
    }
    // Runs before each test function and again before each row of a data-driven one, so rows can't
    // see each other's documents or recorded calls.
    void init()
    {
        dir.reset(new QTemporaryDir);
        QVERIFY(dir->isValid());
        // The tests expect the autostart entry below xdg-config and the copied help page below
        // xdg-cache. Without these two variables, both would be written to the folders of the user
        // who runs the tests.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir->path() + "/xdg-config"));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir->path() + "/xdg-cache"));
        // The override has to come before writeDefaultConfig(), which takes no path and would
        // otherwise not be directed at the temporary file.
        setConfigFilePathOverride(dir->path() + QStringLiteral("/config"));
        writeDefaultConfig();
        hotkeys.reset(new RecordingHotkeys);
        shell.reset(new RecordingShell);
        exits.clear();
    }
    // Also runs after a failed test: a failing check returns from the test function, which
    // destroys its window first. The temporary folder stays until the next init() replaces it or
    // the test object is destroyed.
    void cleanup()
    {
        shell.reset();
        hotkeys.reset();
        setConfigFilePathOverride(QString());
    }

    void form()
    {
        Widget w;
        // In 8 bits 0.96 is 244.8 of 255. Rounded to 245 it reads back as 0.9608, cut to 244 as
        // 0.9569; both are within 0.005, while an exact comparison would fail.
        QVERIFY(qAbs(w.windowOpacity() - 0.96) < 0.005); // kept in 8 bits
        QCOMPARE(w.windowFlags() & Qt::FramelessWindowHint, Qt::FramelessWindowHint);
        QVERIFY(w.testAttribute(Qt::WA_TranslucentBackground));
        // The product's name; the executable keeps its own.
        QCOMPARE(w.windowTitle(), QStringLiteral("Tallisk"));
        QCOMPARE(WindowParts::named<QLabel>(&w, "label_main")->text(), QStringLiteral("主\n\n键\n\n盘"));
        QCOMPARE(WindowParts::named<QLabel>(&w, "label_keypad")->text(), QStringLiteral("小\n\n键\n\n盘"));
        // findChildren() is used to show that there is exactly one button in the label;
        // findChild() would accept a second one unnoticed.
        const auto closeButtons = WindowParts::named<QLabel>(&w, "label_main")->findChildren<QPushButton *>();
        QCOMPARE(closeButtons.size(), 1);
        QCOMPARE(closeButtons.first()->size(), QSize(32, 32));
    }

    void gridPlacement()
    {
        Widget w;
        // The main grid counts down from the top left, while the keypad grid has its lowest
        // numbers in the bottom row. Row 0, column 0 is therefore key 1 in one and key 7 in the
        // other, and only the middle row is the same in both.
        const int main[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
        const int keypad[3][3] = {{7, 8, 9}, {4, 5, 6}, {1, 2, 3}};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                PushButton *m = WindowParts::mainKey(&w, r, c);
                PushButton *k = WindowParts::keypadKey(&w, r, c);
                QCOMPARE(m->keyNumber(), main[r][c]);
                QCOMPARE(k->keyNumber(), keypad[r][c]);
                QVERIFY(!m->keypad());
                QVERIFY(k->keypad());
                // Compares pointers: the key that WindowParts finds must be the very widget that
                // the table holds in that cell, not just one with the same number.
                QCOMPARE(WindowParts::named<QTableWidget>(&w, "tableWidget_1")->cellWidget(r, c), m);
                QCOMPARE(WindowParts::named<QTableWidget>(&w, "tableWidget_2")->cellWidget(r, c), k);
                for (PushButton *key : {m, k}) {
                    // Keys take the focus: the window works from the keyboard.
                    QCOMPARE(key->focusPolicy(), Qt::StrongFocus);
                    QVERIFY(key->testAttribute(Qt::WA_TranslucentBackground));
                    auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(key->graphicsEffect());
                    // The cast gives null when the key has no effect or one of another kind, so
                    // this check has to stand before the lines that use the shadow.
                    QVERIFY(shadow);
                    QCOMPARE(shadow->color(), QColor(Qt::lightGray));
                    QCOMPARE(shadow->blurRadius(), 8.0);
                }
            }
        }
        QCOMPARE(WindowParts::named<QTableWidget>(&w, "tableWidget_1")->selectionMode(), QAbstractItemView::NoSelection);
        QVERIFY(!WindowParts::named<QTableWidget>(&w, "tableWidget_2")->showGrid());
    }

    // Keys are set up main 1..9, then keypad 1..9, then the window hotkeys;
    // the second Ctrl+Alt+0 is refused once, then takes the keypad's 0.
    void setupOrderAndWindowHotkeys()
    {
        // All eighteen keys share one existing file; what matters here is the order in which they
        // register, not what they launch.
        const QString doc = file(QStringLiteral("t.txt"));
        for (bool keypad : {false, true})
            for (int n = 1; n <= 9; ++n) {
                setAttr(keyElementPath(keypad, n), "fullFilePath", doc);
                // Written with Alt first, yet it registers as modifier value 3. Ctrl alone is 2 in
                // launchingAGoneFileShowsItMissing(), so Alt adds 1.
                setAttr(keyElementPath(keypad, n), "shortcuts", "Alt|Ctrl");
            }
        // The capture must be in place before the window is constructed, because the refused
        // registration is logged during construction.
        LogCapture log;
        Widget w;
        QStringList expected;
        // Each recorded line holds the key code in hexadecimal, the modifiers, and 1 for accepted
        // or 0 for refused. Key 9 of the main grid is 0x30 + 9, which gives "register 39 3 1".
        for (int n = 1; n <= 9; ++n)
            expected << QStringLiteral("register %1 3 1").arg(0x30 + n, 0, 16);
        // The keypad's digits start at 0x60, so its key 9 gives "register 69 3 1" and never
        // collides with the main grid's 39.
        for (int n = 1; n <= 9; ++n)
            expected << QStringLiteral("register %1 3 1").arg(0x60 + n, 0, 16);
        // The window's own hotkeys: 51 is Q, 30 the main 0 and 60 the keypad's 0. The second
        // attempt at 30 is the refused one, hence its 0 at the end, and 60 follows it.
        expected << "register 51 3 1" << "register 30 3 1" << "register 30 3 0" << "register 60 3 1";
        QCOMPARE(hotkeys->calls, expected);
        // One message for the one refusal: the seventeen other lines of the list plus the
        // remaining ones that end in 1 must log no failure.
        QCOMPARE(log.count(QStringLiteral("QxtGlobalShortcut failed to register")), 1);
    }

    void windowHotkeysToggleAndQuit()
    {
        // One window goes through the whole sequence: the main 0 hides it, the keypad's 0 shows
        // it, the main 0 hides it again, and Q quits while it is hidden.
        Widget w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto press = [](quint32 key) { RecordingHotkeys::press(key, 3); };
        w.move(300, 200);
        press(0x30);
        QVERIFY(!w.isVisible());
        // Hiding by hotkey stores the geometry at once. The value is compared with what the window
        // reports, not with 300, since the window system may have placed it differently.
        QCOMPARE(attr({"Window", "System"}, "x").toInt(), w.geometry().x());
        press(0x60);
        QVERIFY(w.isVisible());
        press(0x30);
        QVERIFY(!w.isVisible());
        // Changed while the window is hidden, after the last hide has already stored a geometry.
        // The four values below can match only if quitting stores them again.
        w.setGeometry(QRect(333, 222, 640, 520));
        press(0x51); // quit while hidden still stores the geometry
        QCOMPARE(exits, QList<int>{0});
        QVERIFY(!WindowParts::tray(&w)->isVisible());
        QCOMPARE(attr({"Window", "System"}, "x"), QStringLiteral("333"));
        QCOMPARE(attr({"Window", "System"}, "y"), QStringLiteral("222"));
        QCOMPARE(attr({"Window", "System"}, "width"), QStringLiteral("640"));
        QCOMPARE(attr({"Window", "System"}, "height"), QStringLiteral("520"));
    }

    // Ctrl+Alt+0 on a minimised window hides it; the next press brings it
    // back restored, not as an icon.
    void windowHotkeyRestoresAMinimisedWindow()
    {
        Widget w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.showMinimized();
        // The window system reports the minimised state with a delay, so the test waits for it
        // before it presses the hotkey.
        QTRY_VERIFY(w.isMinimized());
        auto press = [] { RecordingHotkeys::press(0x30, 3); };
        // A minimised window still counts as visible to Qt, which is why this first press hides it
        // instead of bringing it back.
        press();
        QVERIFY(!w.isVisible());
        press();
        QVERIFY(w.isVisible());
        QVERIFY(!w.isMinimized());
    }

    void closeHidesAndStores()
    {
        Widget w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.setGeometry(QRect(400, 300, 500, 400));
        // Clicked where the window shows it: the click reaches whatever is there.
        auto *closeButton = WindowParts::named<QLabel>(&w, "label_main")->findChild<QPushButton *>();
        // Translates the button's centre into window coordinates, because the click below is sent
        // to the native window and Qt itself has to find the widget under that point.
        const QPoint at = closeButton->mapTo(&w, closeButton->rect().center());
        QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, at);
        QVERIFY(!w.isVisible());
        QCOMPARE(attr({"Window", "System"}, "x"), QStringLiteral("400"));
        // Closing only puts the window away; the program keeps running in the tray, so no exit
        // status may have been recorded.
        QCOMPARE(exits, QList<int>{});
    }

    // Where the window opens for the geometry it was asked for: the stored
    // one or the default. Never larger than the available area nor smaller
    // than its content needs, and moved no further than it must to lie
    // whole in the area.
    static QRect expectedPlace(Widget &w, const QRect &wanted)
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // The order matters: the size is first cut to the area and then raised to the minimum, so
        // the minimum wins if the two conflict.
        const QSize size = wanted.size().boundedTo(area.size()).expandedTo(w.minimumSizeHint());
        // QRect::right() is left + width - 1, hence the + 1. In an area 800 wide starting at 0, a
        // window 640 wide may start at 160 at most, so a wanted x of 740 becomes 160 and a wanted
        // x of 100 stays.
        return QRect(QPoint(qBound(area.left(), wanted.x(), area.right() + 1 - size.width()),
                            qBound(area.top(), wanted.y(), area.bottom() + 1 - size.height())),
                     size);
    }

    // The rows stand in pairs on both sides of each limit: a stored position is accepted from 51
    // up to the area's width or height minus 51, and 50 or the size minus 50 is refused. The width
    // is a string column so that a value which is no number can be stored too.
    void geometryRules_data()
    {
        // Negative positions count back from the available area's width or height.
        // The size shown is the stored one (or the default), raised to what
        // the window's content needs at least; the window is then moved just
        // enough to lie whole on the screen.
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<QString>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("x 50 rejected") << 50 << 100 << "300" << 200 << false;
        QTest::newRow("x 51 accepted") << 51 << 100 << "300" << 200 << true;
        QTest::newRow("y 50 rejected") << 100 << 50 << "300" << 200 << false;
        QTest::newRow("x W-51 accepted") << -51 << 100 << "300" << 200 << true;
        QTest::newRow("x W-50 rejected") << -50 << 100 << "300" << 200 << false;
        QTest::newRow("y H-50 rejected") << 100 << -50 << "300" << 200 << false;
        QTest::newRow("y H-51 accepted") << 100 << -51 << "300" << 200 << true;
        // Neither a zero nor an unreadable width causes a rejection. Both count as 0 and are then
        // raised to the least width, while the stored position is kept.
        QTest::newRow("zero width kept") << 100 << 100 << "0" << 200 << true;
        QTest::newRow("width not a number") << 100 << 100 << "abc" << 200 << true;
        QTest::newRow("larger than the content needs") << 100 << 100 << "520" << 500 << true;
        QTest::newRow("larger than the screen") << 100 << 100 << "9000" << 7000 << true;
        // An accepted position can still be too close to the edge: at W-60 even a window 300 wide
        // would stick out by 240, so it has to be moved left.
        QTest::newRow("near the right edge") << -60 << 100 << "300" << 200 << true;
        QTest::newRow("near the bottom edge") << 60 << -60 << "300" << 200 << true;
    }
    void geometryRules()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(QString, width);
        QFETCH(int, height);
        QFETCH(bool, accepted);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const int W = area.width(), H = area.height();
        // Resolves the rows that count from the far edge: on an area 800 wide, -51 becomes 749,
        // the last accepted x. It is done here, in the test itself, so the rows hold for any
        // screen size.
        if (x < 0)
            x += W;
        if (y < 0)
            y += H;
        setAttr({"Window", "System"}, "x", x);
        setAttr({"Window", "System"}, "y", y);
        setAttr({"Window", "System"}, "width", width);
        setAttr({"Window", "System"}, "height", height);

        const QRect def = Widget::defaultWindowGeometry();
        // Repeats the window's integer arithmetic step by step. For an area of 800 by 600 the size
        // is 266 by 300 and the position (800 - 266) / 2 = 267 and (600 - 300) / 2 = 150.
        // Simplifying the formula could shift a result by one pixel.
        QCOMPARE(def, QRect((W - W / 3) / 2, (H - H / 2) / 2, W / 3, H / 2));
        Widget w;
        const QSize least = w.minimumSizeHint();
        // A widget without a layout reports an invalid size hint of -1 by -1. This makes sure that
        // the minimum used in expectedPlace() really constrains something.
        QVERIFY(least.width() > 0 && least.height() > 0);
        QVERIFY2(area.contains(w.geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                             .arg(w.x()).arg(w.y()).arg(w.width()).arg(w.height())));
        // A rejected position discards the stored size along with it: the whole default geometry
        // is used. For "abc", toInt() gives 0, which expectedPlace() then raises to the minimum.
        QCOMPARE(w.geometry(), expectedPlace(w, accepted ? QRect(x, y, width.toInt(), height) : def));
    }

    // On a screen too small for the window at its scale (the test's screen
    // at QT_SCALE_FACTOR=2, tst_widget_scaled), the content is scaled down
    // until the window fits: every key, both grids and the close button are
    // on the screen, and the keys still hold their whole content.
    void windowLiesWholeOnTheScreen()
    {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        Widget w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(area.contains(w.frameGeometry()));
        // Waits, because the grids adjust their columns after the resize. An empty string means
        // that no key is squeezed; otherwise the failure message names the key.
        QTRY_COMPARE(squeezedKey(w), QString());
        auto *closeButton = WindowParts::named<QLabel>(&w, "label_main")->findChild<QPushButton *>();
        // Collects the close button and the eighteen keys, so that each one is checked on its own
        // and not just the window's frame around them.
        QList<QWidget *> parts{closeButton};
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                parts << WindowParts::mainKey(&w, row, column) << WindowParts::keypadKey(&w, row, column);
        // A part's own rectangle is relative to its parent, so its top left corner is mapped to
        // the screen before it is compared with the available area.
        for (QWidget *part : parts)
            QVERIFY(area.contains(QRect(part->mapToGlobal(QPoint(0, 0)), part->size())));
        // The close button stays square, above the caption's text.
        QCOMPARE(closeButton->width(), closeButton->height());
    }

    // Whatever the screen, the keys keep room for their whole content: the
    // window's least size holds every key's own least size.
    static QString squeezedKey(Widget &w)
    {
        // Returns an empty string when everything fits, or a description of the first key that
        // doesn't. Returning text instead of a bool lets QTRY_COMPARE both retry the check and
        // print the reason. The number alone doesn't tell the grid, as both have keys 1 to 9.
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                for (PushButton *key : {WindowParts::mainKey(&w, row, column), WindowParts::keypadKey(&w, row, column)}) {
                    // This is the layout's need including its margins. It is compared with the
                    // size the key really got in its table cell, because the cell decides the
                    // key's size.
                    const QSize least = key->layout()->totalMinimumSize();
                    if (key->width() < least.width() || key->height() < least.height())
                        return QStringLiteral("key %1: %2x%3, needs %4x%5")
                            .arg(key->keyNumber())
                            .arg(key->width())
                            .arg(key->height())
                            .arg(least.width())
                            .arg(least.height());
                    // The layout's minimum doesn't settle this: a check box can be given less than
                    // its size hint, and then its text is cut off.
                    for (QCheckBox *box : key->findChildren<QCheckBox *>())
                        if (box->width() < box->sizeHint().width())
                            return QStringLiteral("key %1: %2 cut").arg(key->keyNumber()).arg(box->text());
                }
            }
        }
        return QString();
    }
    // Stores a valid position with a size of 1 by 1, so the stored size can't help and the
    // window's own minimum alone has to make room for the keys.
    void windowHoldsItsKeys()
    {
        setAttr({"Window", "System"}, "x", 100);
        setAttr({"Window", "System"}, "y", 100);
        setAttr({"Window", "System"}, "width", 1);
        setAttr({"Window", "System"}, "height", 1);
        Widget w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The grids stretch their columns a moment after they are resized.
        QTRY_COMPARE(squeezedKey(w), QString());
    }

    // While the window is built nothing of it is shown as a window of its
    // own, and once it is shown it is the program's only one: every bound
    // key once put its icon on the screen by itself for a moment.
    void buildingShowsNoOtherWindow()
    {
        // Binds all eighteen keys, because it is the bound ones that have an icon to show.
        const QString doc = file(QStringLiteral("bound.txt"));
        for (bool keypad : {false, true})
            for (int n = 1; n <= 9; ++n)
                setAttr(keyElementPath(keypad, n), "fullFilePath", doc);
        // Overriding the virtual eventFilter() needs no signals or slots, so this local struct
        // does without Q_OBJECT, which moc would not accept in a local class anyway.
        struct ShowWatch : QObject
        {
            QStringList shown;
            bool eventFilter(QObject *watched, QEvent *event) override
            {
                // The filter sees events for objects that aren't widgets too, so the cast may give
                // null. isWindow() leaves out child widgets, whose show events are harmless.
                auto *widget = qobject_cast<QWidget *>(watched);
                if (event->type() == QEvent::Show && widget && widget->isWindow())
                    shown << QString::fromLatin1(widget->metaObject()->className());
                // False lets the event go on to its receiver; the filter watches and must not
                // change how the window is built.
                return false;
            }
        } watch;
        // Installed on the application, so it sees every widget's events without knowing the
        // widgets in advance. It is removed right after construction, otherwise the intended
        // w->show() below would be counted as well.
        qApp->installEventFilter(&watch);
        std::unique_ptr<Widget> w(new Widget);
        qApp->removeEventFilter(&watch);
        QCOMPARE(watch.shown, QStringList());

        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // The icons come once the window is drawn.
        QTRY_VERIFY(!WindowParts::iconView(WindowParts::keypadKey(w.get(), 2, 2))->icon().isNull());
        // Other top-level widgets may exist, such as menus, as long as they are hidden.
        for (QWidget *window : QApplication::topLevelWidgets())
            QVERIFY2(!window->isVisible() || window == w.get(), window->metaObject()->className());
    }

    // Tab goes through the keys as they are seen, the arrows to the next
    // key that way, from one grid into the other.
    void keyboardMovesBetweenKeys()
    {
        Widget w;
        w.show();
        // Waits for the window to be active, not merely exposed: without an active window
        // QApplication::focusWidget() is null and the key presses would have no receiver.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // The keys in reading order, row by row, first the main grid and then the keypad. That
        // gives main 1 to 9 followed by keypad 7, 8, 9, 4, 5, 6, 1, 2, 3, so the order follows the
        // screen and not the key numbers.
        QList<PushButton *> seen;
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                seen << WindowParts::mainKey(&w, row, column);
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                seen << WindowParts::keypadKey(&w, row, column);
        // The first key has the focus as soon as the window is active.
        QTRY_COMPARE(QApplication::focusWidget(), seen.first());
        // Sends the key to whichever widget has the focus at that moment, so each press continues
        // from where the last one led.
        auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
            QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        };
        // Starts at 1 because the first key already has the focus. In the failure message a keypad
        // key appears as a negative number and a widget that is no key as 0.
        for (int i = 1; i < seen.size(); ++i) {
            press(Qt::Key_Tab);
            QVERIFY2(QApplication::focusWidget() == seen[i],
                     qPrintable(QStringLiteral("after %1 Tabs: %2").arg(i).arg(qobject_cast<PushButton *>(QApplication::focusWidget()) ? qobject_cast<PushButton *>(QApplication::focusWidget())->keyNumber() * (qobject_cast<PushButton *>(QApplication::focusWidget())->keypad() ? -1 : 1) : 0)));
        }
        // The seventeen Tabs ended on the keypad's bottom right key, so one step back lands on the
        // middle of its bottom row. The arrow moves below start from there.
        press(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), WindowParts::keypadKey(&w, 2, 1));

        // One continuous walk, so the order of the entries matters. Up and Left reach the left
        // edge, where the second Left changes nothing. Two Ups then cross from the keypad's top
        // row into the main grid's bottom row in the same column, and the last Down crosses back
        // in column 1.
        const struct
        {
            Qt::Key key;
            PushButton *then;
        } moves[] = {
            {Qt::Key_Up, WindowParts::keypadKey(&w, 1, 1)},   {Qt::Key_Left, WindowParts::keypadKey(&w, 1, 0)},
            {Qt::Key_Left, WindowParts::keypadKey(&w, 1, 0)}, {Qt::Key_Up, WindowParts::keypadKey(&w, 0, 0)},
            {Qt::Key_Up, WindowParts::mainKey(&w, 2, 0)},     {Qt::Key_Right, WindowParts::mainKey(&w, 2, 1)},
            {Qt::Key_Up, WindowParts::mainKey(&w, 1, 1)},     {Qt::Key_Down, WindowParts::mainKey(&w, 2, 1)},
            {Qt::Key_Down, WindowParts::keypadKey(&w, 0, 1)},
        };
        for (const auto &move : moves) {
            press(move.key);
            // Compares the numbers first for a readable failure. The pointer comparison after it
            // is still needed, because each number exists in both grids.
            QCOMPARE(qobject_cast<PushButton *>(QApplication::focusWidget())->keyNumber(), move.then->keyNumber());
            QCOMPARE(QApplication::focusWidget(), move.then);
        }
        // With the keypad hidden, down from the main grid's last row goes nowhere.
        WindowParts::named<QWidget>(&w, "widget_keypad")->hide();
        WindowParts::mainKey(&w, 2, 2)->setFocus(Qt::TabFocusReason);
        press(Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), WindowParts::mainKey(&w, 2, 2));
    }

    // The key with the focus is framed; the others are not.
    void focusIsDrawn()
    {
        Widget w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        PushButton *focused = WindowParts::mainKey(&w, 1, 1);
        PushButton *other = WindowParts::mainKey(&w, 1, 2);
        focused->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(focused->hasFocus());
        // Counts the pixels near the colour 3A6EA5: the differences of the three channels may add
        // up to 30 at most. A pixel 40 70 A0 differs by 6 + 2 + 5 = 13 and counts, which leaves
        // room for smoothed edges.
        auto framePixels = [](PushButton *key) {
            const QImage image = key->grab().toImage().convertToFormat(QImage::Format_RGB32);
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb c = image.pixel(x, y);
                    count += qAbs(qRed(c) - 0x3A) + qAbs(qGreen(c) - 0x6E) + qAbs(qBlue(c) - 0xA5) <= 30 ? 1 : 0;
                }
            return count;
        };
        // A one-pixel line round the key has about 2 * (width + height) pixels. Asking for more
        // than half of that accepts rounded corners but not a few stray pixels of a similar
        // colour.
        QVERIFY2(framePixels(focused) > focused->width() + focused->height(), qPrintable(QString::number(framePixels(focused))));
        QCOMPARE(framePixels(other), 0);
    }

    // The key with the focus, from the keyboard alone: Return, Enter and
    // Space launch it, the Menu key and Shift+F10 open its menu at the key,
    // F2 renames it (the Return that ends the rename launches nothing), and
    // Escape puts the window away as closing it does.
    void keyboardCommands()
    {
        const QString doc = file(QStringLiteral("keyboard.txt"));
        // Key 5 of the main grid is the one at row 1, column 1, which the test focuses below.
        setAttr(keyElementPath(false, 5), "fullFilePath", doc);
        Widget w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        PushButton *key = WindowParts::mainKey(&w, 1, 1);
        key->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(key->hasFocus());

        QTest::keyClick(key, Qt::Key_Return);
        // Qt has separate codes for the main Return key and the keypad's Enter, so handling one
        // doesn't cover the other.
        QTest::keyClick(key, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClick(key, Qt::Key_Space);
        QCOMPARE(shell->summary(), (QStringList{"openDocument " + doc, "openDocument " + doc, "openDocument " + doc}));

        QMenu *menu = key->findChild<QMenu *>();
        const QRect onScreen(key->mapToGlobal(QPoint(0, 0)), key->size());
        for (const auto &keys : {qMakePair(Qt::Key_Menu, Qt::KeyboardModifiers(Qt::NoModifier)),
                                 qMakePair(Qt::Key_F10, Qt::KeyboardModifiers(Qt::ShiftModifier))}) {
            QTest::keyClick(key, keys.first, keys.second);
            QTRY_VERIFY(menu->isVisible());
            // A menu opened from the keyboard has no pointer position to go by, so its top left
            // corner has to lie on the key itself.
            QVERIFY2(onScreen.contains(menu->pos()), qPrintable(QStringLiteral("menu at %1,%2").arg(menu->x()).arg(menu->y())));
            // An open popup grabs the keyboard, and the next round has to start with the menu
            // hidden, or its wait would succeed at once without showing anything.
            menu->hide();
        }

        QTest::keyClick(key, Qt::Key_F2);
        QLineEdit *editor = WindowParts::renameEditor(key);
        QVERIFY(editor && editor->isVisible());
        QTRY_COMPARE(QApplication::focusWidget(), editor);
        QTest::keyClicks(editor, QStringLiteral("Notes"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The stored alias is exactly what was typed, so the typing has to replace whatever text
        // the editor opened with.
        QCOMPARE(attr(keyElementPath(false, 5), "alias"), QStringLiteral("Notes"));
        QVERIFY(!editor->isVisible());
        // The three launches from above and no fourth: the Return that ended the rename must not
        // reach the key as well.
        QCOMPARE(shell->calls.size(), 3);
        QCOMPARE(QApplication::focusWidget(), key);

        // Escape in the rename editor is the rename's, not the window's.
        QTest::keyClick(key, Qt::Key_F2);
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(w.isVisible());
        // The next Escape is meant for the key. The focus goes back to it, and the editor has to
        // be gone before that key press is sent.
        key->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(!editor->isVisible());

        // Moves the window by one pixel so that the x compared below is a new one, which a value
        // stored earlier would not match.
        w.move(w.x() + 1, w.y());
        QTest::keyClick(key, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        QCOMPARE(attr({"Window", "System"}, "x"), QString::number(w.x()));
        QCOMPARE(exits, QList<int>{});
    }

    // An x that can't be read as a number discards the whole stored place, including the y beside
    // it. That is stricter than for the width, where an unreadable value just counts as 0.
    void geometryNotANumber()
    {
        setAttr({"Window", "System"}, "x", "12abc");
        setAttr({"Window", "System"}, "y", 300);
        Widget w;
        QCOMPARE(w.geometry(), expectedPlace(w, Widget::defaultWindowGeometry()));
    }

    // One key goes through all its menu commands in turn, and each step builds on the one before:
    // the copied path is still needed on the clipboard later, and paste needs the key that delete
    // has emptied.
    void keyMenu()
    {
        const QString doc = file(QStringLiteral("menu target.txt"));
        setAttr(keyElementPath(false, 5), "fullFilePath", doc);
        Widget w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        PushButton *key = WindowParts::mainKey(&w, 1, 1);
        QCOMPARE(key->keyNumber(), 5);
        const auto menus = key->findChildren<QMenu *>();
        QCOMPARE(menus.size(), 1);
        QStringList texts;
        for (QAction *a : menus.first()->actions())
            texts << a->text();
        // Compares the list as a whole, so the order of the items is checked along with their
        // texts.
        QCOMPARE(texts, (QStringList{"编辑", "重命名", "打开所在文件夹", "复制全路径", "粘贴", "删除", "属性…"}));

        WindowParts::keyMenuItem(key, "edit")->trigger();
        WindowParts::keyMenuItem(key, "showInFolder")->trigger();
        QCOMPARE(shell->summary(), (QStringList{"editFile " + doc, "showItemInFolder " + doc}));
        WindowParts::keyMenuItem(key, "copyPath")->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), doc);

        // A click launches the target, through the key's own mouse handling.
        QTest::mouseClick(key, Qt::LeftButton);
        QCOMPARE(shell->summary().last(), "openDocument " + doc);

        // Delete has to take effect in two places, on the key and in the document. If the document
        // kept the target, the binding would be back at the next start.
        WindowParts::keyMenuItem(key, "delete")->trigger();
        QCOMPARE(key->target(), QString());
        QCOMPARE(attr(keyElementPath(false, 5), "fullFilePath"), QString());
        // Emptied here so that the checks for "nothing launched" below cover just the steps that
        // follow.
        shell->calls.clear();
        WindowParts::keyMenuItem(key, "edit")->trigger(); // nothing bound: nothing happens
        WindowParts::keyMenuItem(key, "showInFolder")->trigger();
        QVERIFY(shell->calls.isEmpty());

        QGuiApplication::clipboard()->setText(doc);
        WindowParts::keyMenuItem(key, "paste")->trigger();
        QCOMPARE(key->target(), doc);

        // A web address is no file: edit and show-in-folder do nothing.
        key->setTarget(QStringLiteral("https://example.org"));
        WindowParts::keyMenuItem(key, "edit")->trigger();
        WindowParts::keyMenuItem(key, "copyPath")->trigger();
        QVERIFY(shell->calls.isEmpty());
        // The clipboard still holds the file's path from the paste step, which shows that
        // "copyPath" left it alone for an address.
        QCOMPARE(QGuiApplication::clipboard()->text(), doc);

        WindowParts::keyMenuItem(key, "rename")->trigger();
        QVERIFY(WindowParts::renameEditor(key)->isVisible());
        QCOMPARE(WindowParts::renameEditor(key)->text(), QStringLiteral("example.org"));
    }

    // The menu as a right click opens it: the items that would do nothing for
    // the key's target are greyed out.
    void keyMenuGreysOutWhatDoesNothing_data()
    {
        // "bound" holds a keyword for the file and folder rows, which the test turns into real
        // paths, while the address and the empty string are used as they stand. One column serves
        // both show-in-folder and copy-path, because they are enabled under the same conditions.
        QTest::addColumn<QString>("bound");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("showAndCopy");
        QTest::newRow("file") << "file" << true << true;
        QTest::newRow("folder") << "folder" << false << true;
        QTest::newRow("address") << "https://www.debian.org/" << false << false;
        QTest::newRow("unbound") << "" << false << false;
        QTest::newRow("file gone") << "gone" << false << false;
    }
    void keyMenuGreysOutWhatDoesNothing()
    {
        QFETCH(QString, bound);
        QFETCH(bool, edit);
        QFETCH(bool, showAndCopy);
        // "gone" starts out as an ordinary file just like "file"; the two rows part ways after the
        // window has been built.
        QString target = bound;
        if (bound == QLatin1String("file") || bound == QLatin1String("gone"))
            target = file(QStringLiteral("notes.txt"));
        else if (bound == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(target = dir->path() + QStringLiteral("/a folder")));
        if (!target.isEmpty())
            setAttr(keyElementPath(false, 5), "fullFilePath", target);
        Widget w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        PushButton *key = WindowParts::mainKey(&w, 1, 1);
        QCOMPARE(key->target(), target);
        // Removed only after the key has taken the binding, so the menu has to look at the disk
        // when it opens and can't rely on what was true at start-up.
        if (bound == QLatin1String("gone"))
            QVERIFY(QFile::remove(target));

        auto *menu = key->findChild<QMenu *>();
        // Sent to the native window at the key's position, so that Qt makes the context menu
        // request itself. The items' states are checked after that, since they are worked out for
        // the menu as it opens.
        QTest::mouseClick(w.windowHandle(), Qt::RightButton, {}, key->mapTo(&w, key->rect().center()));
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(WindowParts::keyMenuItem(key, "edit")->isEnabled(), edit);
        QCOMPARE(WindowParts::keyMenuItem(key, "showInFolder")->isEnabled(), showAndCopy);
        QCOMPARE(WindowParts::keyMenuItem(key, "copyPath")->isEnabled(), showAndCopy);
        for (const char *always : {"rename", "paste", "delete", "properties"})
            QVERIFY(WindowParts::keyMenuItem(key, always)->isEnabled());
        menu->hide();
    }

    // A click or the hotkey on a key whose file has gone since it was bound:
    // nothing is launched, the key shows the target as missing, as a start
    // would, the tray says so, and the binding stays in the file for when
    // the file is back.
    void launchingAGoneFileShowsItMissing_data()
    {
        QTest::addColumn<bool>("byHotkey");
        QTest::newRow("click") << false;
        QTest::newRow("hotkey") << true;
    }
    void launchingAGoneFileShowsItMissing()
    {
        QFETCH(bool, byHotkey);
        // The angle brackets matter for the tooltip, which is rich text: unescaped, "<report>"
        // would be taken for a tag and vanish. The check below therefore expects "weekly
        // &lt;report&gt;.txt".
        const QString doc = file(QStringLiteral("weekly <report>.txt"));
        const QStringList path = keyElementPath(false, 5);
        setAttr(path, "fullFilePath", doc);
        setAttr(path, "alias", QStringLiteral("Weekly"));
        setAttr(path, "shortcuts", QStringLiteral("Ctrl"));
        Widget w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        PushButton *key = WindowParts::mainKey(&w, 1, 1);
        QCOMPARE(WindowParts::nameLabel(key)->text(), QStringLiteral("Weekly"));
        // 0x35 is 0x30 + 5 for key 5, and 2 stands for Ctrl. Checked while the file still exists,
        // so that the later loss of the hotkey is known to come from the failed launch.
        QVERIFY(hotkeys->held.contains({0x35, 2}));
        // Created before the launch attempt, because a spy records only what is emitted after its
        // construction.
        QSignalSpy notices(UserNotice::instance(), &UserNotice::posted);
        QVERIFY(QFile::remove(doc));

        auto press = [] { RecordingHotkeys::press(0x35, 2); };
        if (byHotkey)
            press();
        else
            QTest::mouseClick(key, Qt::LeftButton);
        QVERIFY(shell->calls.isEmpty());
        QCOMPARE(notices.size(), 1);
        QVERIFY(notices.first().at(1).toString().contains(doc));
        // The name disappears from the key although the alias stays in the document. What is shown
        // and what is stored go separate ways while the target is missing.
        QCOMPARE(WindowParts::nameLabel(key)->text(), QString());
        QVERIFY(key->toolTipText().contains(QStringLiteral("绑定的目标现在找不到：") + doc.toHtmlEscaped()));
        QCOMPARE(attr(path, "fullFilePath"), doc);
        QCOMPARE(attr(path, "alias"), QStringLiteral("Weekly"));

        // The hotkey is given back, as for a target missing at start-up: a
        // press does not paste the clipboard over the kept binding.
        QVERIFY(!hotkeys->held.contains({0x35, 2}));
        // The clipboard gets a path that really exists. If the press or the click still pasted
        // onto the key, the binding would change to this file and the next check would fail.
        QGuiApplication::clipboard()->setText(file(QStringLiteral("other.txt")));
        press();
        QTest::mouseClick(key, Qt::LeftButton);
        QCOMPARE(attr(path, "fullFilePath"), doc);
        QVERIFY(shell->calls.isEmpty());
        // Still the one notice from the first attempt; pressing and clicking again on a key
        // already shown as missing adds none.
        QCOMPARE(notices.size(), 1);

        // Back, and dropped on the key again: its name comes back with it.
        file(QStringLiteral("weekly <report>.txt"));
        // Setting the same path again is enough to undo the missing state: the alias kept in the
        // document returns to the label and the hotkey is registered again.
        key->setTarget(doc);
        QCOMPARE(WindowParts::nameLabel(key)->text(), QStringLiteral("Weekly"));
        QVERIFY(hotkeys->held.contains({0x35, 2}));
    }

    // "粘贴" in a key's menu binds a path or an address as programs copy it
    // (a line break after it, quotes around it); text that still names
    // nothing leaves the key as it was, and the user is told.
    void pasteFromTheKeyMenu_data()
    {
        // The placeholders are needed because the rows are built before init() has made the
        // temporary folder for a row, so the real paths aren't known yet.
        QTest::addColumn<QString>("clipboard"); // @DOC@: an existing file's path
        QTest::addColumn<QString>("bound");     // @OLD@: the binding before
        QTest::newRow("plain path") << "@DOC@" << "@DOC@";
        QTest::newRow("line break after it") << "@DOC@\n" << "@DOC@";
        QTest::newRow("CR LF and blanks") << "  @DOC@ \r\n" << "@DOC@";
        QTest::newRow("double quotes") << "\"@DOC@\"" << "@DOC@";
        QTest::newRow("single quotes and a line break") << "'@DOC@'\n" << "@DOC@";
        QTest::newRow("address with a line break") << "https://example.org/a\n" << "https://example.org/a";
        QTest::newRow("a word") << "hello" << "@OLD@";
        QTest::newRow("a missing file") << "\"@DOC@.gone\"\n" << "@OLD@";
        // Just one enclosing pair of quotes is removed. What remains here is still quoted, names
        // no file and leaves the old binding.
        QTest::newRow("two pairs of quotes") << "\"\"@DOC@\"\"" << "@OLD@";
        QTest::newRow("empty clipboard") << "" << "@OLD@";
    }
    void pasteFromTheKeyMenu()
    {
        QFETCH(QString, clipboard);
        QFETCH(QString, bound);
        const QString old = file(QStringLiteral("old.txt"));
        // The name contains single quotes of its own, which must survive: only a pair that
        // encloses the whole text may be stripped.
        const QString doc = file(QStringLiteral("pasted 'file'.txt"));
        // Takes its text by value, as QString::replace() changes the string in place. It serves
        // both the clipboard text and the expected binding.
        const auto expand = [&](QString text) { return text.replace("@DOC@", doc).replace("@OLD@", old); };
        setAttr(keyElementPath(false, 5), "fullFilePath", old);
        Widget w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        PushButton *key = WindowParts::mainKey(&w, 1, 1);
        QCOMPARE(key->target(), old);
        QGuiApplication::clipboard()->setText(expand(clipboard));
        QSignalSpy told(UserNotice::instance(), &UserNotice::posted);

        // The key's menu as a right click opens it, and a click on its item.
        QContextMenuEvent request(QContextMenuEvent::Mouse, key->rect().center(), key->mapToGlobal(key->rect().center()));
        QApplication::sendEvent(key, &request);
        // value(0) gives null for an empty list, which the next check reports, where first() would
        // be undefined.
        QMenu *menu = key->findChildren<QMenu *>().value(0);
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        QAction *paste = WindowParts::keyMenuItem(key, "paste");
        // The menu has to be visible first: an action's rectangle is known once the menu has been
        // laid out. Clicking there closes the menu as a user's click would.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(paste).center());
        QTRY_VERIFY(!menu->isVisible());

        QCOMPARE(attr(keyElementPath(false, 5), "fullFilePath"), expand(bound));
        QCOMPARE(key->target(), expand(bound));
        // The rows expecting the old binding are the ones where the text named nothing, so exactly
        // one notice is due there and none after a successful paste.
        QCOMPARE(told.count(), bound == "@OLD@" ? 1 : 0);
    }

    void trayMenu()
    {
        Widget w;
        QStringList texts;
        for (QAction *a : WindowParts::trayMenu(&w)->actions())
            texts << a->text();
        // The layout submenu stands right above "退出".
        QCOMPARE(texts, (QStringList{"设置", "设置Python路径", "帮助", "清空所有设置", "隐藏小键盘", "开机启动",
                                     "重置系统参数", "布局", "退出"}));
        QCOMPARE(WindowParts::trayMenu(&w)->styleSheet(),
                 QStringLiteral("QMenu{border:0px solid #D7DBE4;border-radius:2px;color:#0000FF;"
                                "background-color:#D7DBE4;}QMenu::item:disabled{color:#8C96A3;}"));

        // Constructing the window doesn't show it; the tray item "设置" is what brings it up here.
        QVERIFY(!w.isVisible());
        menuAction(WindowParts::trayMenu(&w), "设置")->trigger();
        QVERIFY(w.isVisible());
    }

    // "设置Python路径" asks for the interpreter with the window as the file
    // dialog's parent and stores an existing choice at once.
    void setPythonPathFromTheTray()
    {
        const QString python = file(QStringLiteral("python3"));
        QList<QWidget *> asked;
        // The chooser replaces the real file dialog, which would block the test. It refers to
        // locals of this function, so it must not stay installed after the function returns.
        setInterpreterFileChooser([&](QWidget *parent) {
            asked << parent;
            return python;
        });
        Widget w;
        menuAction(WindowParts::trayMenu(&w), "设置Python路径")->trigger();
        // Reset before the checks, because a failing QCOMPARE leaves the function at once and
        // would skip a reset placed after it.
        setInterpreterFileChooser({});
        QCOMPARE(asked, QList<QWidget *>{&w});
        QCOMPARE(attr({"Python", "ScriptInterpreter"}, "path"), python);
    }

    // The tray's dialogs, one of each kind at a time: clicking the item again
    // while its dialog is open brings that dialog back, in front and active,
    // instead of stacking another on it.
    void trayDialogsOneAtATime_data()
    {
        // The item's text selects the action and also tells the test which kind of dialog to look
        // for.
        QTest::addColumn<QString>("item");
        QTest::newRow("clear all: the confirmation") << "清空所有设置";
        QTest::newRow("Python path: the file dialog") << "设置Python路径";
    }
    void trayDialogsOneAtATime()
    {
        QFETCH(QString, item);
        const QString doc = file(QStringLiteral("kept.txt"));
        setAttr(keyElementPath(false, 1), "fullFilePath", doc);
        const bool confirmation = item == QStringLiteral("清空所有设置");
        // Looks through all existing widgets anew on each call, because the dialogs come and go
        // during the test. Hidden ones of the same kind don't count as open.
        const auto open = [confirmation] {
            QList<QWidget *> dialogs;
            for (QWidget *widget : QApplication::allWidgets()) {
                const bool ofKind = confirmation ? qobject_cast<QMessageBox *>(widget) != nullptr
                                                 : qobject_cast<QFileDialog *>(widget) != nullptr;
                if (ofKind && widget->isVisible())
                    dialogs << widget;
            }
            return dialogs;
        };
        Widget w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QAction *action = menuAction(WindowParts::trayMenu(&w), item);

        // Stays -1 if the inner timer never runs, so the comparison at the end fails in that case
        // too.
        int shown = -1;
        bool firstActive = false;
        // Runs while the first dialog is open: the user goes back to the
        // window and clicks the item twice more.
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(!open().isEmpty());
            QWidget *first = open().first();
            w.activateWindow();
            // The first dialog has to lose its active state here, otherwise the later check that
            // it is active again would prove nothing.
            QTRY_VERIFY(!first->isActiveWindow());
            // Answers whatever is open then, inside the last dialog's own
            // loop if another one opened.
            QTimer::singleShot(0, [&, first] {
                const QList<QWidget *> dialogs = open();
                shown = dialogs.size();
                // Uses qWaitFor() and not a QTRY macro: a failed macro would return from the
                // lambda before the Escape keys are sent, and the dialogs would stay open and
                // block the test.
                firstActive = QTest::qWaitFor([first] { return first->isActiveWindow(); }, 5000);
                for (QWidget *dialog : dialogs)
                    QTest::keyClick(dialog, Qt::Key_Escape);
            });
            // The inner timer is already queued at this point. If one of these calls did open a
            // second dialog and block, the timer would still run in that dialog's loop and close
            // everything.
            action->trigger();
            action->trigger();
        });
        // Returns once the dialog has been closed, so the timer above had to be set first. It also
        // means that the locals captured by reference are still alive while the timers run.
        action->trigger();

        QCOMPARE(shown, 1);
        QVERIFY(firstActive);
        QTRY_VERIFY(open().isEmpty());
        // Cancelled: nothing changed.
        QCOMPARE(attr(keyElementPath(false, 1), "fullFilePath"), doc);
    }

    void toggleKeypad()
    {
        Widget w;
        w.show();
        // The pointer is kept for both clicks, since the item changes its text with the first one.
        QAction *item = menuAction(WindowParts::trayMenu(&w), "隐藏小键盘");
        item->trigger();
        QVERIFY(!WindowParts::named<QWidget>(&w, "widget_keypad")->isVisible());
        QCOMPARE(item->text(), QStringLiteral("显示小键盘"));
        QCOMPARE(attr({"System"}, "hideNumPlaneFlag"), QStringLiteral("1"));
        // The two flags are separate: hiding the keypad sets hideNumPlaneFlag and must leave
        // hideKeyboardFlag at 0.
        QCOMPARE(attr({"System"}, "hideKeyboardFlag"), QStringLiteral("0"));
        item->trigger();
        QVERIFY(WindowParts::named<QWidget>(&w, "widget_keypad")->isVisible());
        QCOMPARE(item->text(), QStringLiteral("隐藏小键盘"));
        QCOMPARE(attr({"System"}, "hideNumPlaneFlag"), QStringLiteral("0"));
    }

    // Each click has to change three things together: the autostart file, the stored flag, and the
    // item's text, which names what the next click will do.
    void toggleStartup()
    {
        Widget w;
        QAction *item = menuAction(WindowParts::trayMenu(&w), "开机启动");
        const QString entry = dir->path() + "/xdg-config/autostart/" + QCoreApplication::applicationName() + ".desktop";
        item->trigger();
        QCOMPARE(item->text(), QStringLiteral("禁止开机启动"));
        QCOMPARE(attr({"System"}, "startupFlag"), QStringLiteral("1"));
        QVERIFY(QFile::exists(entry));
        item->trigger();
        QCOMPARE(item->text(), QStringLiteral("开机启动"));
        QCOMPARE(attr({"System"}, "startupFlag"), QStringLiteral("0"));
        QVERIFY(!QFile::exists(entry));
    }

    // The item names what its next click does, judged at start-up from the
    // registration itself: the first click always changes something.
    void startupTextFollowsTheRegistration_data()
    {
        QTest::addColumn<QByteArray>("entry"); // empty: no entry; "OWN": this executable's
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("registeredAfterClick");
        QTest::newRow("none") << QByteArray() << "开机启动" << true;
        QTest::newRow("this executable") << QByteArray("OWN") << "禁止开机启动" << false;
        QTest::newRow("another program")
            << QByteArray("[Desktop Entry]\nType=Application\nExec=\"/opt/old/Pellora\"\n") << "开机启动" << true;
        // An autostart entry with Hidden=true counts as absent, even though the file is there and
        // names this executable. The first click therefore has to register.
        QTest::newRow("this executable, hidden")
            << QByteArray("[Desktop Entry]\nType=Application\nHidden=true\nExec=\"")
                   + QCoreApplication::applicationFilePath().toUtf8() + "\"\n"
            << "开机启动" << true;
    }
    void startupTextFollowsTheRegistration()
    {
        QFETCH(QByteArray, entry);
        QFETCH(QString, text);
        QFETCH(bool, registeredAfterClick);
        const QString path = dir->path() + "/xdg-config/autostart/" + QCoreApplication::applicationName() + ".desktop";
        if (entry == "OWN") {
            // Writes the entry through the program's own function, so the row tests an entry
            // exactly as the program makes it.
            QCOMPARE(applyAutostartEntry(path, QCoreApplication::applicationFilePath(), true), StartupChange::Written);
        } else if (!entry.isEmpty()) {
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(entry);
        }

        Widget w;
        // Picked by position because the text is what the rows vary: index 5 is the sixth item in
        // the list checked by trayMenu().
        QAction *item = WindowParts::trayMenu(&w)->actions().at(5);
        QCOMPARE(item->text(), text);
        item->trigger();
        QCOMPARE(attr({"System"}, "startupFlag"), QString(registeredAfterClick ? "1" : "0"));
        // Judges the file itself rather than the stored flag, so that flag, text and registration
        // are shown to agree after the click.
        QCOMPARE(isAutostartRegistration(path, QCoreApplication::applicationFilePath()), registeredAfterClick);
        QCOMPARE(item->text(), QString(registeredAfterClick ? "禁止开机启动" : "开机启动"));
    }

    void clearAll_data()
    {
        // The empty answer stands for Escape and "Enter" for the Return key, as answerNextBox()
        // reads them; other texts name the button to click.
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("确定") << "确定" << true;
        QTest::newRow("取消") << "取消" << false;
        QTest::newRow("Escape") << "" << false;
        // Enter gives the harmless answer.
        QTest::newRow("Enter") << "Enter" << false;
    }
    void clearAll()
    {
        QFETCH(QString, answer);
        QFETCH(bool, cleared);
        const QString doc = file(QStringLiteral("c.txt"));
        for (bool keypad : {false, true})
            for (int n = 1; n <= 9; ++n) {
                setAttr(keyElementPath(keypad, n), "fullFilePath", doc);
                setAttr(keyElementPath(keypad, n), "alias", QStringLiteral("k%1").arg(n));
                setAttr(keyElementPath(keypad, n), "shortcuts", "Ctrl");
                setAttr(keyElementPath(keypad, n), "arguments", "-v");
            }
        Widget w;
        // Queued before the trigger, which doesn't return until the confirmation has been
        // answered.
        answerNextBox(answer);
        menuAction(WindowParts::trayMenu(&w), "清空所有设置")->trigger();
        for (bool keypad : {false, true})
            for (int n = 1; n <= 9; ++n) {
                const QStringList path = keyElementPath(keypad, n);
                QCOMPARE(attr(path, "fullFilePath"), cleared ? QString() : doc);
                QCOMPARE(attr(path, "alias"), cleared ? QString() : QStringLiteral("k%1").arg(n));
                // The shortcut survives in every row: clearing removes the target, its alias and
                // its start options, but the user's choice of modifiers stays.
                QCOMPARE(attr(path, "shortcuts"), QStringLiteral("Ctrl"));
                // The start options go with the target, as attributes.
                QCOMPARE(readDocumentKey(keypad, n).hasAttribute("arguments"), !cleared);
            }
        // What the keys show follows what is stored.
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                for (PushButton *key : {WindowParts::mainKey(&w, row, column), WindowParts::keypadKey(&w, row, column)}) {
                    QCOMPARE(key->target(), cleared ? QString() : doc);
                    QCOMPARE(WindowParts::nameLabel(key)->text(),
                             cleared ? QString() : QStringLiteral("k%1").arg(key->keyNumber()));
                }
    }

    // Gives a key, the stored geometry, the window's place and the keypad values that differ from
    // the defaults, then checks which of them the reset undoes. The keypad's visibility is the one
    // that remains.
    void resetSystemParameters()
    {
        const QString doc = file(QStringLiteral("r.txt"));
        setAttr(keyElementPath(false, 1), "fullFilePath", doc);
        setAttr(keyElementPath(false, 1), "workingDirectory", dir->path());
        setAttr({"Window", "System"}, "x", 999);
        Widget w;
        w.show();
        menuAction(WindowParts::trayMenu(&w), "隐藏小键盘")->trigger();
        w.setGeometry(QRect(120, 130, 300, 300));
        menuAction(WindowParts::trayMenu(&w), "重置系统参数")->trigger();

        QCOMPARE(w.geometry(), expectedPlace(w, Widget::defaultWindowGeometry()));
        QVERIFY(!WindowParts::named<QWidget>(&w, "widget_keypad")->isVisible()); // left as it was
        QCOMPARE(menuAction(WindowParts::trayMenu(&w), "显示小键盘") != nullptr, true);
        QCOMPARE(WindowParts::mainKey(&w, 0, 0)->target(), QString());
        QVERIFY(!readDocumentKey(false, 1).hasAttribute("workingDirectory"));

        // The document is the default layout, plus discovery's values and the
        // emptied keys; Window has no attributes until the next save.
        QFile f(configFilePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QDomDocument dom;
        QVERIFY(dom.setContent(&f));
        QDomElement root = dom.documentElement();
        QCOMPARE(root.tagName(), QStringLiteral("Application"));
        QCOMPARE(root.attribute("Version"), QStringLiteral("1.0.0"));
        QStringList layout;
        // Lists the document two levels deep as "System", "System/Window" and so on. Since the
        // lists are compared in order, a missing, extra or moved element fails alike.
        for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            layout << e.tagName();
            for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
                layout << e.tagName() + "/" + c.tagName();
        }
        QStringList expected{"System", "System/Window", "ScriptInterpreter", "ScriptInterpreter/Python",
                             "ScriptInterpreter/Cmd", "KeypadMain"};
        for (int n = 1; n <= 9; ++n)
            expected << QStringLiteral("KeypadMain/Num%1").arg(n);
        expected << "KeypadNumber";
        for (int n = 1; n <= 9; ++n)
            expected << QStringLiteral("KeypadNumber/Num%1").arg(n);
        QCOMPARE(layout, expected);
        QDomElement system = root.firstChildElement("System");
        QCOMPARE(system.attribute("firstReadMe"), QStringLiteral("1"));
        QCOMPARE(system.attribute("startupFlag"), QStringLiteral("1"));
        QCOMPARE(system.attribute("hideKeyboardFlag"), QStringLiteral("0"));
        // The keypad is still hidden on the screen, but the flag stored when it was hidden went
        // with the old document.
        QVERIFY(!system.hasAttribute("hideNumPlaneFlag"));
        QCOMPARE(system.firstChildElement("Window").attributes().count(), 0);
        QDomElement cmd = root.firstChildElement("ScriptInterpreter").firstChildElement("Cmd");
        QCOMPARE(cmd.attribute("path"), QStringLiteral("cmd"));
        QCOMPARE(cmd.attribute("args"), QStringLiteral("/k"));
        // Discovery stored what the search path offers.
        QDomElement python = root.firstChildElement("ScriptInterpreter").firstChildElement("Python");
        // Runs the same search on the same PATH to get the expected value, so the test passes on
        // machines with and without Python. The arguments are stored only along with a found
        // interpreter.
        const QString found = findPythonOnSearchPath(QString::fromLocal8Bit(qgetenv("PATH")));
        QCOMPARE(python.attribute("path"), found);
        QCOMPARE(python.hasAttribute("args"), !found.isEmpty());
        for (const char *grid : {"KeypadMain", "KeypadNumber"}) {
            QDomElement g = root.firstChildElement(grid);
            for (QDomElement k = g.firstChildElement(); !k.isNull(); k = k.nextSiblingElement()) {
                // Checked separately because attribute() returns an empty string for a missing
                // attribute as well; the emptied key must still have this one.
                QVERIFY(k.hasAttribute("fullFilePath"));
                QCOMPARE(k.attribute("fullFilePath"), QString());
                QCOMPARE(k.attribute("alias"), QString());
                QVERIFY(!k.hasAttribute("shortcuts"));
            }
        }
    }

    void helpPage()
    {
        QFile builtIn(QStringLiteral(":/help/help.html"));
        QVERIFY(builtIn.open(QIODevice::ReadOnly));
        const QByteArray page = builtIn.readAll();
        // Makes sure the built-in page was read through to its end, since the copy is compared
        // with it below.
        QVERIFY(page.contains("</html>"));
        // The page comes from the executable alone, through a copy in the
        // user's cache folder: a stale copy there is written again.
        const QString cacheFolder = dir->path() + "/xdg-cache/" + QCoreApplication::applicationName();
        QVERIFY(QDir().mkpath(cacheFolder));
        {
            // The inner block closes the file, so the old page is on disk before the window is
            // asked for help.
            QFile stale(cacheFolder + "/help.html");
            QVERIFY(stale.open(QIODevice::WriteOnly));
            stale.write("<html>an older page</html>");
        }

        Widget w;
        menuAction(WindowParts::trayMenu(&w), "帮助")->trigger();
        QCOMPARE(shell->calls.size(), 1);
        QCOMPARE(shell->calls.first().operation, QStringLiteral("openUrl"));
        const QUrl opened(shell->calls.first().program);
        QVERIFY2(opened.isLocalFile(), qPrintable(opened.toString()));
        QCOMPARE(opened.toLocalFile(), cacheFolder + "/help.html");
        QFile copy(opened.toLocalFile());
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), page);

        // Set while the window is already running: the next click has to pick the address up from
        // the document, without a restart, and open it in place of the local copy.
        setAttr({"System"}, "helpPage", "https://example.org/pellora-help");
        menuAction(WindowParts::trayMenu(&w), "帮助")->trigger();
        QCOMPARE(shell->summary().last(), QStringLiteral("openUrl https://example.org/pellora-help"));
    }

    void quitFromTray()
    {
        Widget w;
        w.show();
        // The tray's "退出" has the same results as the quit hotkey: status 0, the tray icon gone
        // and the geometry stored, here from a visible window.
        menuAction(WindowParts::trayMenu(&w), "退出")->trigger();
        QCOMPARE(exits, QList<int>{0});
        QVERIFY(!WindowParts::tray(&w)->isVisible());
        QVERIFY(!attr({"Window", "System"}, "x").isEmpty());
    }

    void dragWindowBySurface()
    {
        Widget w;
        w.setGeometry(QRect(200, 200, 600, 450));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QPoint start = w.pos();
        // A press between the panels belongs to the window itself.
        const QPoint local(3, 3);
        // The two button arguments differ in meaning: the first is the button that caused the
        // event, the second the set held down afterwards.
        QMouseEvent press(QEvent::MouseButtonPress, local, w.mapToGlobal(local), Qt::LeftButton, Qt::LeftButton, {});
        QApplication::sendEvent(&w, &press);
        const QPoint moved = local + QPoint(40, 30);
        // A move is caused by no button, so the left one appears only among those held. The global
        // position is worked out before the window moves and lies 40 right and 30 down of the
        // press, which is how far the window must follow.
        QMouseEvent move(QEvent::MouseMove, moved, w.mapToGlobal(moved), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(&w, &move);
        QCOMPARE(w.pos(), start + QPoint(40, 30));
        // Ends the first drag. Without it the window would still be dragging when the second part
        // begins, and the move there would shift it.
        QMouseEvent release(QEvent::MouseButtonRelease, moved, w.mapToGlobal(moved), Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(&w, &release);

        // Left and right together start nothing.
        const QPoint before = w.pos();
        // The right button goes down while the left is already held. The move after it has the
        // left button alone, so the window stays put only because the press started no drag.
        QMouseEvent both(QEvent::MouseButtonPress, local, w.mapToGlobal(local), Qt::RightButton,
                         Qt::LeftButton | Qt::RightButton, {});
        QApplication::sendEvent(&w, &both);
        QMouseEvent move2(QEvent::MouseMove, moved, w.mapToGlobal(moved), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(&w, &move2);
        QCOMPARE(w.pos(), before);
    }
};

// Creates the QApplication that the widgets need and runs the private slots. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestWidget)
#include "tst_widget.moc"
