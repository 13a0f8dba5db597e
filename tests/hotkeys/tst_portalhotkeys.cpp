#include "LogCapture.h"
#include "PortalTestClient.h"
#include "hotkeys/NativeHotkeys.h"
#include "hotkeys/PortalHotkeys_xdg.h"
#include "hotkeys/QxtGlobalShortcut.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <memory>

#include <signal.h>

// The service over the desktop's global shortcuts portal: a KDE desktop's
// real chain (kglobalaccel5, xdg-desktop-portal-kde, xdg-desktop-portal) on a
// private bus, real key presses on the test's own display.
namespace {

void xdotool(const QString &keys)
{
    QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}), 0);
}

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

constexpr int bindTimeout = 20000;

} // namespace

class TestPortalHotkeys : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PortalHotkeys> portal;
    std::unique_ptr<QxtGlobalShortcut> sentinel;
    std::unique_ptr<QSignalSpy> sentinelSpy;

    // Only what the desktop reports shows that the portal holds a key.
    void waitBound(quint32 nativeKey)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!portal->reportedTrigger(nativeKey).isEmpty(), bindTimeout);
    }
    // A press of a second, unrelated shortcut that arrives proves that every
    // press before it has been delivered: the chain keeps their order.
    void flushPresses()
    {
        const int before = sentinelSpy->count();
        xdotool(QStringLiteral("ctrl+alt+shift+F9"));
        QTRY_COMPARE_WITH_TIMEOUT(sentinelSpy->count(), before + 1, 10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("PORTAL_FRONTEND_PID"), "run inside with-portal.sh");
        setLock(QStringLiteral("Num Lock"), QStringLiteral("Num_Lock"), false);
        setLock(QStringLiteral("Caps Lock"), QStringLiteral("Caps_Lock"), false);
        portal.reset(new PortalHotkeys(QStringLiteral("KDE")));
        NativeHotkeys::setInstance(portal.get());
        sentinel.reset(new QxtGlobalShortcut);
        QVERIFY(sentinel->setShortcut(QKeySequence("Ctrl+Alt+Shift+F9")));
        sentinelSpy.reset(new QSignalSpy(sentinel.get(), &QxtGlobalShortcut::activated));
        waitBound(0x78);
    }
    void cleanupTestCase()
    {
        sentinelSpy.reset();
        sentinel.reset();
        NativeHotkeys::setInstance(nullptr);
        portal.reset();
    }
    void cleanup()
    {
        setLock(QStringLiteral("Num Lock"), QStringLiteral("Num_Lock"), false);
        setLock(QStringLiteral("Caps Lock"), QStringLiteral("Caps_Lock"), false);
    }

    void reportsWhatTheDesktopSays()
    {
        auto mainRow = std::make_unique<QxtGlobalShortcut>();
        QxtGlobalShortcut keypad;
        QVERIFY(mainRow->setShortcut(QKeySequence("Ctrl+Alt+5")));
        QVERIFY(keypad.setShortcut(QKeySequence("Ctrl+Alt+5"), 0x65));
        // Asked for, not yet answered: nothing is claimed.
        QCOMPARE(portal->reportedTrigger(0x35), QString());
        QCOMPARE(portal->reportedTrigger(0x65), QString());
        waitBound(0x35);
        waitBound(0x65);
        // In the desktop's own words; the keypad's 5 is KDE's "Num+5".
        QCOMPARE(portal->reportedTrigger(0x35), QStringLiteral("Ctrl+Alt+5"));
        QCOMPARE(portal->reportedTrigger(0x65), QStringLiteral("Ctrl+Alt+Num+5"));
        QCOMPARE(portal->reportedTrigger(0x36), QString());
        mainRow.reset();
        QCOMPARE(portal->reportedTrigger(0x35), QString());
    }

    void oneActivationPerPress()
    {
        QxtGlobalShortcut shortcut;
        QSignalSpy activated(&shortcut, &QxtGlobalShortcut::activated);
        QVERIFY(shortcut.setShortcut(QKeySequence("Ctrl+Alt+5")));
        waitBound(0x35);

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
        waitBound(0x35);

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
        // With Num Lock off the keypad sends its other symbols (KP_Begin for
        // the 5), which KDE reads as other keys: its keypad digits need Num
        // Lock on, as VK_NUMPAD0..9 do on Windows.
        QTest::addColumn<QString>("keypadPress");
        QTest::newRow("KP_5") << "ctrl+alt+KP_5";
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
        waitBound(0x35);
        waitBound(0x65);
        setLock(QStringLiteral("Num Lock"), QStringLiteral("Num_Lock"), true);

        xdotool(keypadPress);
        QTRY_COMPARE(keypadActivated.count(), 1);
        flushPresses();
        QCOMPARE(mainActivated.count(), 0);

        xdotool(QStringLiteral("ctrl+alt+5"));
        QTRY_COMPARE(mainActivated.count(), 1);
        flushPresses();
        QCOMPARE(keypadActivated.count(), 1);
    }

    void bareKeypadDigit()
    {
        // A keypad key with no boxes ticked: the digit alone.
        QxtGlobalShortcut keypad;
        QSignalSpy activated(&keypad, &QxtGlobalShortcut::activated);
        QVERIFY(keypad.setShortcut(QKeySequence(), 0x62));
        waitBound(0x62);
        QCOMPARE(portal->reportedTrigger(0x62), QStringLiteral("Num+2"));
        setLock(QStringLiteral("Num Lock"), QStringLiteral("Num_Lock"), true);
        xdotool(QStringLiteral("KP_2"));
        QTRY_COMPARE(activated.count(), 1);
        xdotool(QStringLiteral("2"));
        flushPresses();
        QCOMPARE(activated.count(), 1);
    }

    void windowHotkeys()
    {
        // The window's pattern: the keypad's 0 beside the main row's 0.
        QWidget window;
        auto *toggle = new QxtGlobalShortcut(&window);
        auto *keypadToggle = new QxtGlobalShortcut(&window);
        auto *quit = new QxtGlobalShortcut(&window);
        QSignalSpy toggled(toggle, &QxtGlobalShortcut::activated);
        QSignalSpy keypadToggled(keypadToggle, &QxtGlobalShortcut::activated);
        QSignalSpy quitted(quit, &QxtGlobalShortcut::activated);
        LogCapture log;
        QVERIFY(quit->setShortcut(QKeySequence("Ctrl+Alt+Q")));
        QVERIFY(toggle->setShortcut(QKeySequence("Ctrl+Alt+0")));
        QCOMPARE(keypadToggle->setShortcut(QKeySequence("Ctrl+Alt+0")), false);
        QVERIFY(keypadToggle->setShortcut(QKeySequence("Ctrl+Alt+0"), 0x60));
        QCOMPARE(log.count(QStringLiteral("QxtGlobalShortcut failed to register")), 1);
        waitBound(0x30);
        waitBound(0x60);
        waitBound(0x51);

        setLock(QStringLiteral("Num Lock"), QStringLiteral("Num_Lock"), true);
        xdotool(QStringLiteral("ctrl+alt+KP_0"));
        QTRY_COMPARE(keypadToggled.count(), 1);
        xdotool(QStringLiteral("ctrl+alt+0"));
        QTRY_COMPARE(toggled.count(), 1);
        xdotool(QStringLiteral("ctrl+alt+q"));
        QTRY_COMPARE(quitted.count(), 1);
        QCOMPARE(keypadToggled.count(), 1);
        QCOMPARE(toggled.count(), 1);
    }

    void keysWithoutANameAreRefused()
    {
        // Native key 0 and codes outside the mapping have no trigger to ask for.
        QxtGlobalShortcut shortcut;
        QCOMPARE(shortcut.setShortcut(QKeySequence("Ctrl+Alt+.")), false);
        QCOMPARE(shortcut.setShortcut(QKeySequence("Ctrl+Alt+X"), 0xFF), false);
        QCOMPARE(portal->reportedTrigger(0), QString());
    }

    void disabledObjectStaysSilent()
    {
        QxtGlobalShortcut shortcut;
        QSignalSpy activated(&shortcut, &QxtGlobalShortcut::activated);
        QVERIFY(shortcut.setShortcut(QKeySequence("Ctrl+Alt+4")));
        waitBound(0x34);
        shortcut.setEnabled(false);
        xdotool(QStringLiteral("ctrl+alt+4"));
        flushPresses();
        QCOMPARE(activated.count(), 0);
        shortcut.setEnabled(true);
        xdotool(QStringLiteral("ctrl+alt+4"));
        QTRY_COMPARE(activated.count(), 1);
    }

    void newModifiersTakeEffectAtOnce()
    {
        // The desktop keeps the first trigger it stored for an id: other
        // boxes must still reach it, without a restart.
        QxtGlobalShortcut shortcut;
        QSignalSpy activated(&shortcut, &QxtGlobalShortcut::activated);
        QVERIFY(shortcut.setShortcut(QKeySequence("Ctrl+Alt+7")));
        waitBound(0x37);
        xdotool(QStringLiteral("ctrl+alt+7"));
        QTRY_COMPARE(activated.count(), 1);

        QVERIFY(shortcut.setShortcut(QKeySequence("Alt+7")));
        QCOMPARE(portal->reportedTrigger(0x37), QString());
        waitBound(0x37);
        QCOMPARE(portal->reportedTrigger(0x37), QStringLiteral("Alt+7"));
        xdotool(QStringLiteral("alt+7"));
        QTRY_COMPARE(activated.count(), 2);
        xdotool(QStringLiteral("ctrl+alt+7"));
        flushPresses();
        QCOMPARE(activated.count(), 2);

        // And back: the id of the first boxes is still the desktop's.
        QVERIFY(shortcut.setShortcut(QKeySequence("Ctrl+Alt+7")));
        waitBound(0x37);
        xdotool(QStringLiteral("ctrl+alt+7"));
        QTRY_COMPARE(activated.count(), 3);
        xdotool(QStringLiteral("alt+7"));
        flushPresses();
        QCOMPARE(activated.count(), 3);
    }

    void registrationsOfOneTurnGoTogether()
    {
        // A start with many hotkeys, as the window's and the keys' make:
        // one session is created and bound, whatever their number.
        PortalHotkeys starting(QStringLiteral("KDE"), QStringLiteral("pellorabatch"));
        for (quint32 key = 0x31; key <= 0x39; ++key)
            QVERIFY(starting.registerHotkey(key, 0x1));
        for (quint32 key = 0x31; key <= 0x39; ++key)
            QTRY_VERIFY_WITH_TIMEOUT(!starting.reportedTrigger(key).isEmpty(), bindTimeout);
        QCOMPARE(starting.reportedTrigger(0x39), QStringLiteral("Alt+9"));
        QCOMPARE(starting.requestCount(), 2);
    }

    void otherSessionsPressesAreIgnored()
    {
        QxtGlobalShortcut shortcut;
        QSignalSpy activated(&shortcut, &QxtGlobalShortcut::activated);
        QVERIFY(shortcut.setShortcut(QKeySequence("Ctrl+Alt+5")));
        waitBound(0x35);

        // Another program whose session has a shortcut of the very same id,
        // on another key.
        PortalTestClient other(QStringLiteral("other-program"));
        QVERIFY(other.createSession(QStringLiteral("otherprogram"), QStringLiteral("main-5-ctrl-alt"),
                                    QStringLiteral("CTRL+ALT+8")));
        xdotool(QStringLiteral("ctrl+alt+8"));
        QTRY_COMPARE_WITH_TIMEOUT(other.activated, QStringList{QStringLiteral("main-5-ctrl-alt")}, 10000);
        flushPresses();
        QCOMPARE(activated.count(), 0);

        xdotool(QStringLiteral("ctrl+alt+5"));
        QTRY_COMPARE(activated.count(), 1);
    }

    // The desktop may end a program's session on its own (its settings
    // revoke it, say): the backend closes it and the portal says Closed.
    // The hotkeys are bound again in a new session and work as before.
    void desktopClosingTheSessionBindsAgain()
    {
        QxtGlobalShortcut shortcut;
        QSignalSpy activated(&shortcut, &QxtGlobalShortcut::activated);
        QVERIFY(shortcut.setShortcut(QKeySequence("Ctrl+Alt+4")));
        waitBound(0x34);
        // Our session's handle, as every client of the portal sees it.
        PortalTestClient desktop(QStringLiteral("the-desktop"));
        xdotool(QStringLiteral("ctrl+alt+4"));
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!desktop.lastPressedSession.isEmpty(), 10000);
        const QString closedSession = desktop.lastPressedSession;

        QDBusConnection bus = QDBusConnection::sessionBus();
        const QString backend =
            bus.interface()->serviceOwner(QStringLiteral("org.freedesktop.impl.portal.desktop.kde"));
        QVERIFY(!backend.isEmpty());
        const QDBusMessage closed = bus.call(QDBusMessage::createMethodCall(
            backend, closedSession, QStringLiteral("org.freedesktop.impl.portal.Session"), QStringLiteral("Close")));
        QCOMPARE(closed.type(), QDBusMessage::ReplyMessage);

        // Pressed until a press arrives: a press that comes before the new
        // session is bound is lost, as it would be for the user.
        const bool works = QTest::qWaitFor(
            [&] {
                xdotool(QStringLiteral("ctrl+alt+4"));
                return QTest::qWaitFor([&] { return activated.count() > 1; }, 2000);
            },
            60000);
        QVERIFY2(works, "the hotkey never worked again after the desktop closed its session");
        QCOMPARE(portal->reportedTrigger(0x34), QStringLiteral("Ctrl+Alt+4"));
        // In a session of its own, not the closed one.
        desktop.lastPressedSession.clear();
        xdotool(QStringLiteral("ctrl+alt+4"));
        QTRY_VERIFY_WITH_TIMEOUT(!desktop.lastPressedSession.isEmpty(), 10000);
        QVERIFY(desktop.lastPressedSession != closedSession);
        flushPresses();
    }

    // Last: it replaces the chain's portal.
    void portalRestartBindsAgain()
    {
        QxtGlobalShortcut shortcut;
        QSignalSpy activated(&shortcut, &QxtGlobalShortcut::activated);
        QVERIFY(shortcut.setShortcut(QKeySequence("Ctrl+Alt+3")));
        waitBound(0x33);

        const qint64 pid = qEnvironmentVariable("PORTAL_FRONTEND_PID").toLongLong();
        QVERIFY(pid > 0);
        QCOMPARE(::kill(pid_t(pid), SIGTERM), 0);
        // Gone with its session: nothing is claimed any more.
        QTRY_COMPARE_WITH_TIMEOUT(portal->reportedTrigger(0x33), QString(), 10000);

        // Asking again starts a new one, as the bus starts a missing portal.
        waitBound(0x33);
        QCOMPARE(portal->reportedTrigger(0x33), QStringLiteral("Ctrl+Alt+3"));
        xdotool(QStringLiteral("ctrl+alt+3"));
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, 10000);
        flushPresses();
    }
};

QTEST_MAIN(TestPortalHotkeys)
#include "tst_portalhotkeys.moc"
