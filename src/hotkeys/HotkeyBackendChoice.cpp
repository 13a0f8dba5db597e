/*
 * Settles which backend takes the hotkeys from a snapshot of the environment, keeping no state
 * between calls. A forced value outranks the session type, which outranks the portal's answer.
 * Values compared by name are trimmed and lowered first, so " X11 " forces X11 too.
 */
#include "hotkeys/HotkeyBackendChoice.h"

#include <QtGlobal>

namespace {

QString normalized(const QString &value)
{
    return value.trimmed().toLower();
}

} // namespace

HotkeyBackendChoice::Environment HotkeyBackendChoice::Environment::fromProcess()
{
    // The portal answer stays Unknown here, so an unforced Wayland session gets AskPortal until a
    // caller fills it in.
    Environment environment;
    environment.sessionType = qEnvironmentVariable("XDG_SESSION_TYPE");
    environment.waylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY");
    environment.forced = qEnvironmentVariable("PELLORA_HOTKEYS");
    return environment;
}

bool HotkeyBackendChoice::isWaylandSession(const Environment &environment)
{
    // Either sign is enough: a session type of "x11" with WAYLAND_DISPLAY set still counts as
    // Wayland.
    return normalized(environment.sessionType) == QLatin1String("wayland")
           || !environment.waylandDisplay.isEmpty();
}

bool HotkeyBackendChoice::isKnownForcedValue(const QString &forced)
{
    const QString value = normalized(forced);
    return value == QLatin1String("x11") || value == QLatin1String("portal");
}

HotkeyBackendChoice HotkeyBackendChoice::choose(const Environment &environment)
{
    HotkeyBackendChoice choice;
    const QString forced = normalized(environment.forced);
    if (forced == QLatin1String("x11")) {
        choice.backend = Backend::X11;
        return choice;
    }
    if (forced == QLatin1String("portal")) {
        choice.backend = Backend::Portal;
        return choice;
    }
    if (!isWaylandSession(environment)) {
        choice.backend = Backend::X11;
        return choice;
    }
    switch (environment.portal) {
    case PortalOffer::Unknown:
        choice.backend = Backend::AskPortal;
        break;
    case PortalOffer::Offered:
        choice.backend = Backend::Portal;
        break;
    case PortalOffer::Absent:
        choice.backend = Backend::X11;
        // Set on this path alone: X11 forced on a Wayland session leaves it false.
        choice.tellUser = true;
        break;
    }
    return choice;
}
