#include "KeyboardMappingGuard.h"
#include "LogCapture.h"
#include "RecordingShell.h"
#include "app/Widget.h"
#include "hotkeys/NativeHotkeys.h"
#include "hotkeys/QxtGlobalShortcut.h"
#include "store/ConfigDocument.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QKeyEvent>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QX11Info>

#include <X11/XF86keysym.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>
// The XKB header names a field "explicit", a keyword of C++.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Real key presses, from another client of the X server.
void xdotool(const QString &keys)
{
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}), 0);
}

void xdotoolHold(const QString &direction, const QString &keys)
{
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {direction, keys}), 0);
}

// The lock states as the server's keyboard indicators show them.
bool lockIsOn(const QString &indicator)
{
    QProcess xset;
    xset.start(QStringLiteral("xset"), {QStringLiteral("q")});
    if (!xset.waitForFinished(10000))
        return false;
    const QString text = QString::fromLocal8Bit(xset.readAllStandardOutput());
    const QRegularExpression state(QRegularExpression::escape(indicator) + QStringLiteral(":\\s+(on|off)"));
    return state.match(text).captured(1) == QLatin1String("on");
}

void setLock(const QString &indicator, const QString &keysym, bool on)
{
    if (lockIsOn(indicator) != on)
        xdotool(keysym);
    QCOMPARE(lockIsOn(indicator), on);
}

// Notes every keyboard mapping change that reaches this client, the way
// the toolkit is told about it on this connection (core or XKB).
class MappingWatcher : public QAbstractNativeEventFilter
{
public:
    MappingWatcher()
    {
        xcb_connection_t *c = QX11Info::connection();
        const char name[] = "XKEYBOARD";
        if (xcb_query_extension_reply_t *reply = xcb_query_extension_reply(
                c, xcb_query_extension(c, uint16_t(std::strlen(name)), name), nullptr)) {
            if (reply->present)
                xkbFirstEvent = reply->first_event;
            std::free(reply);
        }
        QAbstractEventDispatcher::instance()->installNativeEventFilter(this);
    }
    ~MappingWatcher() override { QAbstractEventDispatcher::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray &, void *message, long *) override
    {
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        const uint8_t type = event->response_type & ~0x80;
        if (type == XCB_MAPPING_NOTIFY
            || (xkbFirstEvent != 0 && type == xkbFirstEvent && (event->pad0 == 0 || event->pad0 == 1)))
            ++changes;
        return false;
    }

    int changes = 0;

private:
    uint8_t xkbFirstEvent = 0;
};

// Counts the presses of one key that reach this program, auto-repeated
// ones included: while a grab of ours is active they all come here.
class PressCounter : public QAbstractNativeEventFilter
{
public:
    explicit PressCounter(xcb_keycode_t keycode) : keycode(keycode)
    {
        QAbstractEventDispatcher::instance()->installNativeEventFilter(this);
    }
    ~PressCounter() override { QAbstractEventDispatcher::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray &, void *message, long *) override
    {
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & ~0x80) == XCB_KEY_PRESS
            && reinterpret_cast<const xcb_key_press_event_t *>(event)->detail == keycode)
            ++presses;
        return false;
    }

    int presses = 0;

private:
    xcb_keycode_t keycode;
};

// The keycode that carries a keysym on this server's keyboard; 0 when none.
xcb_keycode_t keycodeOf(xcb_keysym_t keysym)
{
    xcb_connection_t *c = QX11Info::connection();
    const xcb_setup_t *setup = xcb_get_setup(c);
    xcb_get_keyboard_mapping_reply_t *mapping = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, uint8_t(setup->max_keycode - setup->min_keycode + 1)),
        nullptr);
    if (!mapping)
        return 0;
    xcb_keycode_t keycode = 0;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(mapping);
    for (int i = 0; i < xcb_get_keyboard_mapping_keysyms_length(mapping); ++i) {
        if (syms[i] == keysym) {
            keycode = xcb_keycode_t(setup->min_keycode + i / mapping->keysyms_per_keycode);
            break;
        }
    }
    std::free(mapping);
    return keycode;
}

// The server repeats held keys quickly while it lives, and as before after.
class FastAutoRepeat
{
public:
    FastAutoRepeat()
    {
        QProcess xset;
        xset.start(QStringLiteral("xset"), {QStringLiteral("q")});
        xset.waitForFinished(10000);
        const QRegularExpression rate(QStringLiteral("auto repeat delay:\\s+(\\d+)\\s+repeat rate:\\s+(\\d+)"));
        const QRegularExpressionMatch m = rate.match(QString::fromLocal8Bit(xset.readAllStandardOutput()));
        if (m.hasMatch()) {
            delay = m.captured(1);
            perSecond = m.captured(2);
        }
        QProcess::execute(QStringLiteral("xset"), {QStringLiteral("r"), QStringLiteral("on")});
        QProcess::execute(QStringLiteral("xset"), {QStringLiteral("r"), QStringLiteral("rate"), QStringLiteral("100"),
                                                   QStringLiteral("50")});
    }
    ~FastAutoRepeat()
    {
        QProcess::execute(QStringLiteral("xset"), {QStringLiteral("r"), QStringLiteral("rate"), delay, perSecond});
    }

private:
    QString delay = QStringLiteral("660");
    QString perSecond = QStringLiteral("25");
};

// XKB's detectable auto-repeat on this program's connection while it lives:
// a held key then repeats as presses alone, with no release in between.
class DetectableAutoRepeat
{
public:
    DetectableAutoRepeat() { enabled = set(XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT); }
    ~DetectableAutoRepeat() { set(0); }

    bool enabled = false;

private:
    static bool set(uint32_t value)
    {
        xcb_connection_t *c = QX11Info::connection();
        const uint32_t flag = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
        xcb_xkb_per_client_flags_reply_t *reply = xcb_xkb_per_client_flags_reply(
            c, xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, flag, value, 0, 0, 0), nullptr);
        const bool done = reply && (reply->value & flag) == value;
        std::free(reply);
        return done;
    }
};

// A focused window of this program: what reaches it was not taken by a grab.
class KeyWindow : public QWidget
{
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        switch (event->key()) {
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_Shift:
        case Qt::Key_Meta:
            return; // the modifiers of a combination come in on their own
        default:
            keys << (event->key() | int(event->modifiers()));
        }
    }
};

// The other program: a hotkey_holder process.
class Holder
{
public:
    explicit Holder(const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
    {
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(HOTKEY_HOLDER), args);
    }
    ~Holder()
    {
        // Closing its input ends it.
        process.closeWriteChannel();
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished();
        }
    }
    // The next line it reports, or an empty text when none comes.
    QString nextLine()
    {
        for (int i = 0; i < 100 && !process.canReadLine(); ++i)
            QTest::qWait(50);
        return QString::fromLocal8Bit(process.readLine()).trimmed();
    }
    // Waits a while for a text on its standard error; all of it so far.
    QString errorsOnceContaining(const QString &text)
    {
        for (int i = 0; i < 100 && !errors.contains(text); ++i) {
            QTest::qWait(50);
            errors += QString::fromLocal8Bit(process.readAllStandardError());
        }
        return errors;
    }

    QProcess process;
    QString errors;
};

} // namespace

class TestGlobalShortcutX11 : public QObject
{
    Q_OBJECT

private:
    // Presses that reach a second, unrelated object prove that everything
    // pressed before them has been delivered.
    std::unique_ptr<QxtGlobalShortcut> sentinel;
    std::unique_ptr<QSignalSpy> sentinelSpy;
    // What the window's quit would have ended the process with.
    QList<int> exits;
    // Some tests change the keyboard mapping; each leaves it as it found it.
    std::unique_ptr<KeyboardMappingGuard> mapping;

    void flushPresses()
    {
        const int before = sentinelSpy->count();
        xdotool(QStringLiteral("ctrl+alt+shift+F9"));
        QTRY_COMPARE(sentinelSpy->count(), before + 1);
    }

    // Rewrites the keyboard mapping from another client, as xmodmap would.
    static void remap(MappingWatcher &watcher, int keycode, int perKey, const QList<uint> &keysyms)
    {
        watcher.changes = 0;
        QStringList args{QStringLiteral("remap"), QString::number(keycode), QString::number(perKey)};
        for (uint keysym : keysyms)
            args << QString::number(keysym);
        QCOMPARE(QProcess::execute(QStringLiteral(HOTKEY_HOLDER), args), 0);
        waitForMappingChange(watcher);
    }

    static void waitForMappingChange(MappingWatcher &watcher)
    {
        QTRY_VERIFY(watcher.changes > 0);
        // Whatever else the same change sent along.
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(QX11Info::connection());
        setLock(QStringLiteral("Num Lock"), QStringLiteral("Num_Lock"), false);
        setLock(QStringLiteral("Caps Lock"), QStringLiteral("Caps_Lock"), false);
        sentinel.reset(new QxtGlobalShortcut);
        QVERIFY(sentinel->setShortcut(QKeySequence("Ctrl+Alt+Shift+F9")));
        sentinelSpy.reset(new QSignalSpy(sentinel.get(), &QxtGlobalShortcut::activated));
        Widget::exitFunction() = [this](int status) { exits << status; };
    }
    void cleanupTestCase()
    {
        sentinelSpy.reset();
        sentinel.reset();
    }
    void init() { mapping.reset(new KeyboardMappingGuard(QX11Info::connection())); }
    void cleanup()
    {
        MappingWatcher watcher;
        if (mapping->restore())
            waitForMappingChange(watcher);
        setLock(QStringLiteral("Num Lock"), QStringLiteral("Num_Lock"), false);
        setLock(QStringLiteral("Caps Lock"), QStringLiteral("Caps_Lock"), false);
    }

    void oneActivationPerPress()
    {
        QxtGlobalShortcut shortcut;
        QSignalSpy activated(&shortcut, &QxtGlobalShortcut::activated);
        QVERIFY(shortcut.setShortcut(QKeySequence("Ctrl+Alt+5")));

        xdotool(QStringLiteral("ctrl+alt+5"));
        QTRY_COMPARE(activated.count(), 1);
        flushPresses();
        QCOMPARE(activated.count(), 1);

        xdotool(QStringLiteral("ctrl+alt+5"));
        xdotool(QStringLiteral("ctrl+alt+5"));
        flushPresses();
        QCOMPARE(activated.count(), 3);

        // Other modifiers are another combination.
        xdotool(QStringLiteral("ctrl+5"));
        xdotool(QStringLiteral("ctrl+alt+shift+5"));
        flushPresses();
        QCOMPARE(activated.count(), 3);
    }

    // The server repeats a held key; a launcher starts one program per press.
    void heldCombinationActivatesOnce_data()
    {
        QTest::addColumn<QKeySequence>("sequence");
        QTest::addColumn<uint>("nativeKey");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<uint>("keysym");
        QTest::addColumn<bool>("detectable");
        // The server's own way: a release and a press at the same time.
        QTest::newRow("main row") << QKeySequence("Ctrl+Alt+5") << 0u << "ctrl+alt+5" << uint(XK_5) << false;
        QTest::newRow("keypad") << QKeySequence("Ctrl+Alt+5") << 0x65u << "ctrl+alt+KP_5" << uint(XK_KP_5) << false;
        // Presses without a release in between.
        QTest::newRow("main row, detectable auto-repeat")
            << QKeySequence("Ctrl+Alt+5") << 0u << "ctrl+alt+5" << uint(XK_5) << true;
    }
    void heldCombinationActivatesOnce()
    {
        QFETCH(QKeySequence, sequence);
        QFETCH(uint, nativeKey);
        QFETCH(QString, keys);
        QFETCH(uint, keysym);
        QFETCH(bool, detectable);
        if (nativeKey)
            setLock(QStringLiteral("Num Lock"), QStringLiteral("Num_Lock"), true);
        FastAutoRepeat fastRepeat;
        std::unique_ptr<DetectableAutoRepeat> detectableRepeat;
        if (detectable) {
            detectableRepeat.reset(new DetectableAutoRepeat);
            QVERIFY(detectableRepeat->enabled);
        }
        QxtGlobalShortcut shortcut;
        QSignalSpy activated(&shortcut, &QxtGlobalShortcut::activated);
        QVERIFY(nativeKey ? shortcut.setShortcut(sequence, nativeKey) : shortcut.setShortcut(sequence));
        PressCounter presses(keycodeOf(keysym));

        for (int hold = 1; hold <= 2; ++hold) {
            const int before = presses.presses;
            xdotoolHold(QStringLiteral("keydown"), keys);
            // Held until the server has repeated it a few times.
            QTRY_VERIFY(presses.presses >= before + 5);
            xdotoolHold(QStringLiteral("keyup"), keys);
            flushPresses();
            QCOMPARE(activated.count(), hold);
        }
    }

    // The state of Num Lock as the server holds it, read where the keys are
    // grabbed: what a keypad key's tip tells where its hotkey needs Num Lock.
    void numLockIsRead()
    {
        NativeHotkeys *system = NativeHotkeys::instance();
        for (const bool on : {true, false, true, false}) {
            setLock(QStringLiteral("Num Lock"), QStringLiteral("Num_Lock"), on);
            QTRY_COMPARE(system->numLockOn(), on);
        }
        // Grabs take the key itself, whatever Num Lock says.
        QVERIFY(!system->keypadNeedsNumLock());
    }

    void lockStatesDoNotMatter_data()
    {
        QTest::addColumn<bool>("numLock");
        QTest::addColumn<bool>("capsLock");
        QTest::newRow("Num Lock") << true << false;
        QTest::newRow("Caps Lock") << false << true;
        QTest::newRow("both") << true << true;
    }
    void lockStatesDoNotMatter()
    {
        QFETCH(bool, numLock);
        QFETCH(bool, capsLock);
        QxtGlobalShortcut shortcut;
        QSignalSpy activated(&shortcut, &QxtGlobalShortcut::activated);
        QVERIFY(shortcut.setShortcut(QKeySequence("Ctrl+Alt+5")));

        setLock(QStringLiteral("Num Lock"), QStringLiteral("Num_Lock"), numLock);
        setLock(QStringLiteral("Caps Lock"), QStringLiteral("Caps_Lock"), capsLock);
        xdotool(QStringLiteral("ctrl+alt+5"));
        QTRY_COMPARE(activated.count(), 1);

        setLock(QStringLiteral("Num Lock"), QStringLiteral("Num_Lock"), false);
        setLock(QStringLiteral("Caps Lock"), QStringLiteral("Caps_Lock"), false);
        xdotool(QStringLiteral("ctrl+alt+5"));
        QTRY_COMPARE(activated.count(), 2);
    }

    void keypadAndMainRowAreDifferentKeys_data()
    {
        // xdotool reaches KP_5 through Num Lock; KP_Begin is the same key
        // with Num Lock off.
        QTest::addColumn<QString>("keypadPress");
        QTest::newRow("KP_5") << "ctrl+alt+KP_5";
        QTest::newRow("KP_Begin") << "ctrl+alt+KP_Begin";
    }
    void keypadAndMainRowAreDifferentKeys()
    {
        QFETCH(QString, keypadPress);
        QxtGlobalShortcut mainRow;
        QxtGlobalShortcut keypad;
        QSignalSpy mainActivated(&mainRow, &QxtGlobalShortcut::activated);
        QSignalSpy keypadActivated(&keypad, &QxtGlobalShortcut::activated);
        QVERIFY(mainRow.setShortcut(QKeySequence("Ctrl+Alt+5")));
        QVERIFY(keypad.setShortcut(QKeySequence("Ctrl+Alt+5"), 0x65));

        xdotool(keypadPress);
        QTRY_COMPARE(keypadActivated.count(), 1);
        QCOMPARE(mainActivated.count(), 0);

        xdotool(QStringLiteral("ctrl+alt+5"));
        QTRY_COMPARE(mainActivated.count(), 1);
        QCOMPARE(keypadActivated.count(), 1);
    }

    // The window's own hotkeys, registered by the real window: both zeros
    // toggle it, Ctrl+Alt+Q quits, and holding any of them acts once.
    void windowHotkeys()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + QStringLiteral("/xdg-config")));
        setConfigFilePathOverride(dir.path() + QStringLiteral("/config"));
        writeDefaultConfig();
        RecordingShell shell;
        exits.clear();

        LogCapture log;
        Widget w;
        QCOMPARE(log.count(QStringLiteral("QxtGlobalShortcut failed")), 1);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        int activations = 0;
        for (QxtGlobalShortcut *hotkey : w.findChildren<QxtGlobalShortcut *>(QString(), Qt::FindDirectChildrenOnly))
            connect(hotkey, &QxtGlobalShortcut::activated, &w, [&activations] { ++activations; });

        xdotool(QStringLiteral("ctrl+alt+KP_Insert"));
        QTRY_VERIFY(!w.isVisible());
        xdotool(QStringLiteral("ctrl+alt+0"));
        QTRY_VERIFY(w.isVisible());
        QCOMPARE(activations, 2);

        FastAutoRepeat fastRepeat;
        const QList<QPair<QString, xcb_keysym_t>> held{{QStringLiteral("ctrl+alt+0"), XK_0},
                                                        {QStringLiteral("ctrl+alt+KP_Insert"), XK_KP_Insert},
                                                        {QStringLiteral("ctrl+alt+q"), XK_q}};
        for (const auto &combination : held) {
            PressCounter presses(keycodeOf(combination.second));
            const int before = activations;
            xdotoolHold(QStringLiteral("keydown"), combination.first);
            QTRY_VERIFY(presses.presses >= 5);
            xdotoolHold(QStringLiteral("keyup"), combination.first);
            flushPresses();
            QCOMPARE(activations, before + 1);
        }
        QCOMPARE(exits, QList<int>{0});
        // Two activations by the held zeros: shown again.
        QVERIFY(w.isVisible());
        setConfigFilePathOverride(QString());
    }

    void secondProgramIsRefused()
    {
        QxtGlobalShortcut shortcut;
        QSignalSpy activated(&shortcut, &QxtGlobalShortcut::activated);
        QVERIFY(shortcut.setShortcut(QKeySequence("Ctrl+Alt+5")));

        Holder other({QStringLiteral("sequence"), QStringLiteral("Ctrl+Alt+5")});
        QCOMPARE(other.nextLine(), QStringLiteral("refused"));
        const QString warning = QStringLiteral("QxtGlobalShortcut failed to register: \"Ctrl+Alt+5\"");
        QVERIFY(other.errorsOnceContaining(warning).contains(warning));

        xdotool(QStringLiteral("ctrl+alt+5"));
        QTRY_COMPARE(activated.count(), 1);
        // Nothing reached the other program.
        flushPresses();
        QVERIFY(!other.process.canReadLine());
    }

    void heldByAnotherProgram()
    {
        Holder other({QStringLiteral("native"), QStringLiteral("Ctrl+Alt+6"), QStringLiteral("0x66")});
        QCOMPARE(other.nextLine(), QStringLiteral("registered"));

        QxtGlobalShortcut shortcut;
        QSignalSpy activated(&shortcut, &QxtGlobalShortcut::activated);
        LogCapture log;
        QCOMPARE(shortcut.setShortcut(QKeySequence("Ctrl+Alt+6"), 0x66), false);
        QCOMPARE(log.messages(), QStringList{QStringLiteral("QxtGlobalShortcut failed to register 1")});

        xdotool(QStringLiteral("ctrl+alt+KP_Right"));
        QCOMPARE(other.nextLine(), QStringLiteral("activated"));
        flushPresses();
        QCOMPARE(activated.count(), 0);
    }

    void refusedGrabLeavesNoVariantBehind()
    {
        // The other program holds only the Caps Lock variant; the rest of
        // ours must be given back, or plain presses would vanish.
        KeyWindow window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        const int keycode = keycodeOf(XK_8);
        QVERIFY(keycode != 0);
        const int capsVariant = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_LOCK;
        Holder other({QStringLiteral("xgrab"), QString::number(keycode), QString::number(capsVariant)});
        QCOMPARE(other.nextLine(), QStringLiteral("registered"));

        QxtGlobalShortcut shortcut;
        {
            LogCapture log;
            QCOMPARE(shortcut.setShortcut(QKeySequence("Ctrl+Alt+8")), false);
            QVERIFY(log.contains(QStringLiteral("QxtGlobalShortcut failed to register: \"Ctrl+Alt+8\"")));
        }
        xdotool(QStringLiteral("ctrl+alt+8"));
        QTRY_VERIFY(window.keys.contains(int(Qt::CTRL | Qt::ALT | Qt::Key_8)));
    }

    void keysWithoutKeycodeAreRefused_data()
    {
        QTest::addColumn<QKeySequence>("sequence");
        QTest::addColumn<uint>("nativeKey");
        // A key outside the mapping becomes native key 0: keycode 0 would be
        // "any key" to the server.
        QTest::newRow("native key 0") << QKeySequence("Ctrl+Alt+.") << 0u;
        QTest::newRow("F24, absent here") << QKeySequence("Ctrl+Alt+F24") << 0u;
        QTest::newRow("VK_SEPARATOR, absent here") << QKeySequence("Ctrl+Alt+X") << 0x6Cu;
        QTest::newRow("not a virtual-key code") << QKeySequence("Ctrl+Alt+X") << 0xFFu;
    }
    void keysWithoutKeycodeAreRefused()
    {
        QFETCH(QKeySequence, sequence);
        QFETCH(uint, nativeKey);
        KeyWindow window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        QxtGlobalShortcut shortcut;
        const bool registered = nativeKey ? shortcut.setShortcut(sequence, nativeKey) : shortcut.setShortcut(sequence);
        QCOMPARE(registered, false);

        // Ordinary presses, with and without the modifiers, still reach the
        // focused window.
        xdotool(QStringLiteral("ctrl+alt+x"));
        xdotool(QStringLiteral("y"));
        QTRY_COMPARE(window.keys.size(), 2);
        QCOMPARE(window.keys.at(0), int(Qt::CTRL | Qt::ALT | Qt::Key_X));
        QCOMPARE(window.keys.at(1), int(Qt::Key_Y));
    }

    void waylandSessionIsReported()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-pellora-test"));
        Holder other({QStringLiteral("sequence"), QStringLiteral("Ctrl+Alt+7")}, env);
        QCOMPARE(other.nextLine(), QStringLiteral("registered"));
        const QString notice = QStringLiteral("global hotkeys reach Pellora only");
        QCOMPARE(other.errorsOnceContaining(notice).count(notice), 1);
        xdotool(QStringLiteral("ctrl+alt+7"));
        QCOMPARE(other.nextLine(), QStringLiteral("activated"));
    }

    // The tests below change the keyboard mapping of this server.

    void keyboardMappingChangeGrabsAgain()
    {
        MappingWatcher watcher;
        KeyWindow window;
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        // F24 appears on keycode 200, the shortcut takes it...
        remap(watcher, 200, 1, {XK_F24});
        QxtGlobalShortcut shortcut;
        QSignalSpy activated(&shortcut, &QxtGlobalShortcut::activated);
        QVERIFY(shortcut.setShortcut(QKeySequence("Ctrl+Alt+F24")));
        xdotool(QStringLiteral("ctrl+alt+F24"));
        QTRY_COMPARE(activated.count(), 1);

        // ...and follows it to keycode 201, giving keycode 200 back.
        remap(watcher, 200, 1, {XK_F23, XK_F24});
        xdotool(QStringLiteral("ctrl+alt+F24"));
        QTRY_COMPARE(activated.count(), 2);
        xdotool(QStringLiteral("ctrl+alt+F23"));
        QTRY_VERIFY(window.keys.contains(int(Qt::CTRL | Qt::ALT | Qt::Key_F23)));
        QCOMPARE(activated.count(), 2);

        // Once released, the key is free for everyone again.
        QVERIFY(shortcut.setShortcut(QKeySequence("Ctrl+Alt+5")));
        xdotool(QStringLiteral("ctrl+alt+F24"));
        QTRY_VERIFY(window.keys.contains(int(Qt::CTRL | Qt::ALT | Qt::Key_F24)));
    }

    void twoKeysymsOnOneKey()
    {
        // Both symbols are the same key to the server: one grab, one owner.
        MappingWatcher watcher;
        remap(watcher, 197, 2, {XK_F21, XK_F22});
        QxtGlobalShortcut first;
        QxtGlobalShortcut second;
        QSignalSpy firstActivated(&first, &QxtGlobalShortcut::activated);
        QVERIFY(first.setShortcut(QKeySequence("Ctrl+Alt+F21")));
        QCOMPARE(second.setShortcut(QKeySequence("Ctrl+Alt+F22")), false);
        // With other modifiers it is another combination.
        QVERIFY(second.setShortcut(QKeySequence("Ctrl+Shift+F22")));

        xdotool(QStringLiteral("ctrl+alt+F21"));
        QTRY_COMPARE(firstActivated.count(), 1);
    }

    void numLockOnAnotherModifier()
    {
        MappingWatcher watcher;
        QxtGlobalShortcut shortcut;
        QSignalSpy activated(&shortcut, &QxtGlobalShortcut::activated);
        QVERIFY(shortcut.setShortcut(QKeySequence("Ctrl+Alt+5")));

        QCOMPARE(QProcess::execute(QStringLiteral("xmodmap"), {QStringLiteral("-e"), QStringLiteral("clear mod2"),
                                                              QStringLiteral("-e"), QStringLiteral("add mod3 = Num_Lock")}),
                 0);
        waitForMappingChange(watcher);
        setLock(QStringLiteral("Num Lock"), QStringLiteral("Num_Lock"), true);
        xdotool(QStringLiteral("ctrl+alt+5"));
        QTRY_COMPARE(activated.count(), 1);

        // A combination registered now learns the new bit as well.
        QxtGlobalShortcut later;
        QSignalSpy laterActivated(&later, &QxtGlobalShortcut::activated);
        QVERIFY(later.setShortcut(QKeySequence("Ctrl+Alt+6")));
        xdotool(QStringLiteral("ctrl+alt+6"));
        QTRY_COMPARE(laterActivated.count(), 1);

        setLock(QStringLiteral("Num Lock"), QStringLiteral("Num_Lock"), false);
        watcher.changes = 0;
        QCOMPARE(QProcess::execute(QStringLiteral("xmodmap"), {QStringLiteral("-e"), QStringLiteral("clear mod3"),
                                                              QStringLiteral("-e"), QStringLiteral("add mod2 = Num_Lock")}),
                 0);
        waitForMappingChange(watcher);
    }
};

QTEST_MAIN(TestGlobalShortcutX11)
#include "tst_globalshortcut_x11.moc"
