/*
 * Feeds hand-built environments to HotkeyBackendChoice::choose() and compares both the chosen
 * backend and the flag for telling the user. QTest runs the choose() slot once for each row of
 * choose_data(), so the table decides these cases, whatever session the test runs in.
 * environmentOfTheProcess() covers the step before: how fromProcess() fills the same structure
 * from the process's variables.
 */
#include "hotkeys/HotkeyBackendChoice.h"

#include <QTest>

// QTest stores table cells by their meta type, so both enums must be declared at global scope
// before addColumn() and QFETCH use them; without this the test does not compile.
Q_DECLARE_METATYPE(HotkeyBackendChoice::Backend)
Q_DECLARE_METATYPE(HotkeyBackendChoice::PortalOffer)

// Which system takes the hotkeys, for each kind of session.
class TestHotkeyBackendChoice : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void choose_data()
    {
        using Backend = HotkeyBackendChoice::Backend;
        using Offer = HotkeyBackendChoice::PortalOffer;
        QTest::addColumn<QString>("sessionType");
        QTest::addColumn<QString>("waylandDisplay");
        QTest::addColumn<QString>("forced");
        QTest::addColumn<Offer>("portal");
        QTest::addColumn<Backend>("backend");
        QTest::addColumn<bool>("tellUser");

        QTest::newRow("X11 session") << "x11" << "" << "" << Offer::Unknown << Backend::X11 << false;
        QTest::newRow("X11 session, portal offered") << "x11" << "" << "" << Offer::Offered << Backend::X11 << false;
        QTest::newRow("no session type") << "" << "" << "" << Offer::Unknown << Backend::X11 << false;
        // Unknown is not a refusal: the answer is to ask first, and the user is told nothing yet.
        QTest::newRow("Wayland, portal not asked yet")
            << "wayland" << "wayland-0" << "" << Offer::Unknown << Backend::AskPortal << false;
        QTest::newRow("Wayland with portal") << "wayland" << "wayland-0" << "" << Offer::Offered << Backend::Portal
                                             << false;
        // Here the portal is known to be absent: X11 is the fallback and the user is told, unlike
        // in a plain X11 session.
        QTest::newRow("Wayland without the interface")
            << "wayland" << "wayland-0" << "" << Offer::Absent << Backend::X11 << true;
        // The capital W matters: the session type must match regardless of case, and it is enough
        // without a display name.
        QTest::newRow("only the session type says Wayland")
            << "Wayland" << "" << "" << Offer::Offered << Backend::Portal << false;
        QTest::newRow("only the display says Wayland")
            << "tty" << "wayland-1" << "" << Offer::Absent << Backend::X11 << true;
        QTest::newRow("forced x11 on Wayland with portal")
            << "wayland" << "wayland-0" << "x11" << Offer::Offered << Backend::X11 << false;
        QTest::newRow("forced portal on X11") << "x11" << "" << "portal" << Offer::Unknown << Backend::Portal << false;
        // Spaces and capitals are forgiven, so " Portal " counts as portal. Even an absent portal
        // does not overrule it.
        QTest::newRow("forced portal, written loosely")
            << "x11" << "" << " Portal " << Offer::Absent << Backend::Portal << false;
        QTest::newRow("forced nonsense is ignored")
            << "wayland" << "wayland-0" << "kde" << Offer::Offered << Backend::Portal << false;
    }
    void choose()
    {
        QFETCH(QString, sessionType);
        QFETCH(QString, waylandDisplay);
        QFETCH(QString, forced);
        QFETCH(HotkeyBackendChoice::PortalOffer, portal);
        QFETCH(HotkeyBackendChoice::Backend, backend);
        QFETCH(bool, tellUser);
        HotkeyBackendChoice::Environment environment;
        environment.sessionType = sessionType;
        environment.waylandDisplay = waylandDisplay;
        environment.forced = forced;
        environment.portal = portal;
        const HotkeyBackendChoice choice = HotkeyBackendChoice::choose(environment);
        QCOMPARE(choice.backend, backend);
        QCOMPARE(choice.tellUser, tellUser);
    }

    void environmentOfTheProcess()
    {
        qputenv("XDG_SESSION_TYPE", "wayland");
        qputenv("WAYLAND_DISPLAY", "wayland-7");
        qputenv("PELLORA_HOTKEYS", "x11");
        const HotkeyBackendChoice::Environment environment = HotkeyBackendChoice::Environment::fromProcess();
        QCOMPARE(environment.sessionType, QStringLiteral("wayland"));
        QCOMPARE(environment.waylandDisplay, QStringLiteral("wayland-7"));
        QCOMPARE(environment.forced, QStringLiteral("x11"));
        // The three variables say nothing about the portal, so it starts as Unknown, which
        // choose() turns into AskPortal on Wayland when no backend is forced.
        QCOMPARE(environment.portal, HotkeyBackendChoice::PortalOffer::Unknown);
        qunsetenv("XDG_SESSION_TYPE");
        qunsetenv("WAYLAND_DISPLAY");
        qunsetenv("PELLORA_HOTKEYS");
    }
};

QTEST_APPLESS_MAIN(TestHotkeyBackendChoice)
#include "tst_hotkeybackendchoice.moc"
