#include "hotkeys/DesktopHotkeys_xdg.h"

#include "hotkeys/HotkeyAnswers.h"
#include "hotkeys/NativeHotkeys_x11.h"
#include "hotkeys/PortalHotkeys_xdg.h"
#include "hotkeys/PortalShortcut.h"
#include "system/Log.h"
#include "system/UserNotice.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QGuiApplication>

DesktopHotkeys::DesktopHotkeys(NativeHotkeys *x11, const HotkeyBackendChoice::Environment &environment,
                               const QString &desktop, QObject *parent)
    : QObject(parent), x11(x11), environment(environment), desktop(desktop)
{
    if (!environment.forced.isEmpty() && !HotkeyBackendChoice::isKnownForcedValue(environment.forced)) {
        LOG_ERROR("PELLORA_HOTKEYS=%s names no hotkey backend (x11 or portal): ignored",
                  qUtf8Printable(environment.forced));
    }
    chosen = HotkeyBackendChoice::choose(environment).backend;
    switch (chosen) {
    case HotkeyBackendChoice::Backend::X11:
        current = this->x11.get();
        break;
    case HotkeyBackendChoice::Backend::Portal:
        // Asked for by name: no other backend stands in for it.
        usePortal(false);
        break;
    case HotkeyBackendChoice::Backend::AskPortal:
        // Without a session bus there is no portal to wait for.
        if (QDBusConnection::sessionBus().isConnected())
            PortalHotkeys::askVersion(this, [this](uint version) { portalAnswered(version); });
        else
            portalAnswered(0);
        break;
    }
}

DesktopHotkeys::~DesktopHotkeys() = default;

void DesktopHotkeys::usePortal(bool fallBack)
{
    LOG_INFO("global hotkeys through the desktop portal");
    portal.reset(new PortalHotkeys(desktop));
    current = portal.get();
    // A portal can name the interface and still have no desktop behind it
    // that offers it: only a session shows that it works.
    if (fallBack)
        connect(portal.get(), &PortalHotkeys::unavailable, this, &DesktopHotkeys::fallBackToX11);
    else
        connect(portal.get(), &PortalHotkeys::unavailable, this, &DesktopHotkeys::portalRefused);
}

// The portal was asked for by name and will not have us. Key grabs do the
// work wherever there is an X display; without one nothing takes hotkeys,
// and the user hears it once instead of finding it out key by key.
void DesktopHotkeys::portalRefused()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        LOG_WARNING("PELLORA_HOTKEYS=portal, but the desktop portal refused the hotkeys: X11 key grabs instead");
        fallBackToX11();
        return;
    }
    LOG_ERROR("PELLORA_HOTKEYS=portal, but the desktop portal refused the hotkeys and there is no X display: "
              "no hotkeys");
    refused = true;
    portal.release()->deleteLater();
    current = nullptr;
    accepted.clear();
    waiting.clear();
    UserNotice::post(QStringLiteral("Pellora"),
                     QStringLiteral("桌面的全局快捷键服务拒绝了 Pellora：所有热键都不能用，包括 Ctrl+Alt+0 和 "
                                    "Ctrl+Alt+Q。单击按键仍可打开目标，托盘图标可以打开窗口、退出。"));
    HotkeyAnswers::announceChange();
}

void DesktopHotkeys::tellUserX11Only()
{
    LOG_INFO("Wayland session without the desktop's global shortcuts portal: X11 key grabs");
    UserNotice::post(QStringLiteral("Pellora"),
                     QCoreApplication::translate("DesktopHotkeys",
                                                 "此桌面不提供全局快捷键服务：热键只在 X11 窗口获得焦点时有效。"));
}

void DesktopHotkeys::portalAnswered(uint version)
{
    environment.portal =
        version > 0 ? HotkeyBackendChoice::PortalOffer::Offered : HotkeyBackendChoice::PortalOffer::Absent;
    const HotkeyBackendChoice choice = HotkeyBackendChoice::choose(environment);
    chosen = choice.backend;
    if (chosen == HotkeyBackendChoice::Backend::Portal) {
        usePortal(true);
    } else {
        current = x11.get();
        if (choice.tellUser)
            tellUserX11Only();
    }
    // What was registered meanwhile goes to the backend chosen. Its answer
    // can no longer reach the caller: a refusal is logged instead.
    for (const Combination &combination : qAsConst(waiting)) {
        if (current->registerHotkey(combination.first, combination.second))
            accepted.insert(combination);
        else
            LOG_ERROR("hotkey 0x%x with flags 0x%x is held by another program", combination.first,
                      combination.second);
    }
    waiting.clear();
}

void DesktopHotkeys::fallBackToX11()
{
    chosen = HotkeyBackendChoice::Backend::X11;
    // On an X11 session the grabs reach every program: nothing to tell.
    if (HotkeyBackendChoice::isWaylandSession(environment))
        tellUserX11Only();
    // Gone once its signal has returned.
    portal.release()->deleteLater();
    current = x11.get();
    const QSet<Combination> moving = accepted;
    accepted.clear();
    for (const Combination &combination : moving) {
        if (x11->registerHotkey(combination.first, combination.second))
            accepted.insert(combination);
        else
            LOG_ERROR("hotkey 0x%x with flags 0x%x is held by another program", combination.first,
                      combination.second);
    }
    // The keys hold the portal's "handed to the desktop" until they ask again.
    HotkeyAnswers::announceChange();
}

bool DesktopHotkeys::registerHotkey(quint32 nativeKey, quint32 nativeFlags)
{
    if (refused)
        return false;
    if (!current) {
        const Combination combination(nativeKey, nativeFlags);
        if (waiting.contains(combination))
            return false;
        waiting.insert(combination);
        return true;
    }
    const bool registered = current->registerHotkey(nativeKey, nativeFlags);
    if (registered)
        accepted.insert(Combination(nativeKey, nativeFlags));
    return registered;
}

bool DesktopHotkeys::unregisterHotkey(quint32 nativeKey, quint32 nativeFlags)
{
    if (refused)
        return false;
    if (!current)
        return waiting.remove(Combination(nativeKey, nativeFlags));
    accepted.remove(Combination(nativeKey, nativeFlags));
    return current->unregisterHotkey(nativeKey, nativeFlags);
}

bool DesktopHotkeys::readPress(const QByteArray &eventType, void *message, quint32 *nativeKey,
                               quint32 *nativeFlags)
{
    // The portal's presses come over the bus; X11's reader also follows the
    // keyboard's mapping, so it sees every event while it is the one in use.
    if (current != x11.get())
        return false;
    return x11->readPress(eventType, message, nativeKey, nativeFlags);
}

QString DesktopHotkeys::reportedTrigger(quint32 nativeKey) const
{
    return current ? current->reportedTrigger(nativeKey) : QString();
}

bool DesktopHotkeys::heldElsewhere(quint32 nativeKey, quint32 nativeFlags)
{
    return !refused && current == x11.get() && x11->heldElsewhere(nativeKey, nativeFlags);
}

bool DesktopHotkeys::keypadNeedsNumLock() const
{
    return current && current == portal.get() && PortalShortcut::keypadNeedsNumLock(desktop);
}

bool DesktopHotkeys::confirmsRegistrations() const
{
    return refused || (current && current->confirmsRegistrations());
}

NativeHotkeys *NativeHotkeys::createPlatform()
{
    return new DesktopHotkeys(createX11NativeHotkeys(), HotkeyBackendChoice::Environment::fromProcess(),
                              qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
}
