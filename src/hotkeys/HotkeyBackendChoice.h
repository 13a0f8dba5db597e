#pragma once

#include <QString>

// Which system takes the global hotkeys on a Linux desktop: key grabs on the
// X server, or the desktop's global shortcuts portal. X11 grabs reach every
// program on an X11 session, but on a Wayland session only while an X11
// window has the focus; there the portal is the way, where the desktop
// offers it.
class HotkeyBackendChoice
{
public:
    enum class Backend {
        X11,
        Portal,
        // The answer depends on whether the portal offers global shortcuts.
        AskPortal,
    };
    enum class PortalOffer { Unknown, Offered, Absent };

    struct Environment
    {
        QString sessionType;    // XDG_SESSION_TYPE
        QString waylandDisplay; // WAYLAND_DISPLAY
        QString forced;         // PELLORA_HOTKEYS: "x11" or "portal"
        PortalOffer portal = PortalOffer::Unknown;

        static Environment fromProcess();
    };

    Backend backend = Backend::X11;
    // X11 grabs on a Wayland session: the user is told, once, what that means.
    bool tellUser = false;

    static HotkeyBackendChoice choose(const Environment &environment);

    static bool isWaylandSession(const Environment &environment);
    // False for a forced value that names no backend (it is then ignored).
    static bool isKnownForcedValue(const QString &forced);
};
