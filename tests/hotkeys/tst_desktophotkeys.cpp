#include "hotkeys/DesktopHotkeys_xdg.h"
#include "hotkeys/QxtGlobalShortcut.h"
#include "system/UserNotice.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

// The choice of backend as a Wayland session makes it, against a real bus:
// run once with a desktop whose portal offers global shortcuts and once with
// one whose portal does not (PELLORA_TEST_EXPECT says which backend wins).
class TestDesktopHotkeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_SESSION_TYPE", "wayland");
        qunsetenv("PELLORA_HOTKEYS");
    }

    void waylandSessionChoosesByWhatThePortalOffers()
    {
        const bool expectPortal = qEnvironmentVariable("PELLORA_TEST_EXPECT") == QLatin1String("portal");
        QSignalSpy notices(UserNotice::instance(), &UserNotice::posted);
        auto *hotkeys = dynamic_cast<DesktopHotkeys *>(NativeHotkeys::instance());
        QVERIFY(hotkeys);
        QCOMPARE(hotkeys->backend(), HotkeyBackendChoice::Backend::AskPortal);

        // Registered before the portal has answered: taken at once, and the
        // window's second Ctrl+Alt+0 is refused as everywhere else.
        QxtGlobalShortcut shortcut;
        QxtGlobalShortcut toggle;
        QxtGlobalShortcut sameAgain;
        QSignalSpy activated(&shortcut, &QxtGlobalShortcut::activated);
        QVERIFY(shortcut.setShortcut(QKeySequence("Ctrl+Alt+5")));
        QVERIFY(toggle.setShortcut(QKeySequence("Ctrl+Alt+0")));
        QCOMPARE(sameAgain.setShortcut(QKeySequence("Ctrl+Alt+0")), false);

        if (expectPortal) {
            QTRY_COMPARE_WITH_TIMEOUT(hotkeys->reportedTrigger(0x35), QStringLiteral("Ctrl+Alt+5"), 30000);
            QCOMPARE(hotkeys->backend(), HotkeyBackendChoice::Backend::Portal);
            QCOMPARE(notices.count(), 0);
        } else {
            // Here the portal names the interface but no desktop backend of
            // it stands behind: the session it refuses settles the choice.
            QTRY_COMPARE_WITH_TIMEOUT(hotkeys->backend(), HotkeyBackendChoice::Backend::X11, 30000);
            // Once, in the tray: hotkeys reach Pellora only while an X11
            // window has the focus.
            QCOMPARE(notices.count(), 1);
            QVERIFY(notices.at(0).at(1).toString().contains(QStringLiteral("X11")));
            QCOMPARE(hotkeys->reportedTrigger(0x35), QString());
        }
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+5")}),
                 0);
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, 10000);
    }
};

QTEST_MAIN(TestDesktopHotkeys)
#include "tst_desktophotkeys.moc"
