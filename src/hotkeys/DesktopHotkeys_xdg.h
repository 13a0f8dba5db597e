#pragma once

#include "hotkeys/HotkeyBackendChoice.h"
#include "hotkeys/NativeHotkeys.h"

#include <QObject>
#include <QPair>
#include <QSet>

#include <memory>

class PortalHotkeys;

// The Linux desktop's global hotkeys: X11 key grabs, or the desktop's portal
// where the session is Wayland and the portal offers global shortcuts (see
// HotkeyBackendChoice). The portal is asked without waiting; until it
// answers, registrations are held here and then go to the backend chosen.
class DesktopHotkeys : public QObject, public NativeHotkeys
{
    Q_OBJECT

public:
    // Takes the X11 implementation, used whenever the choice falls on X11.
    DesktopHotkeys(NativeHotkeys *x11, const HotkeyBackendChoice::Environment &environment,
                   const QString &desktop, QObject *parent = nullptr);
    ~DesktopHotkeys() override;

    bool registerHotkey(quint32 nativeKey, quint32 nativeFlags) override;
    bool unregisterHotkey(quint32 nativeKey, quint32 nativeFlags) override;
    bool readPress(const QByteArray &eventType, void *message, quint32 *nativeKey, quint32 *nativeFlags) override;
    QString reportedTrigger(quint32 nativeKey) const override;
    // Not while the portal is being asked: what is registered meanwhile is
    // only answered later.
    bool confirmsRegistrations() const override;
    bool available() const override { return !refused; }
    // Key grabs say so; a portal never does.
    bool heldElsewhere(quint32 nativeKey, quint32 nativeFlags) override;
    // Through a portal whose keypad triggers are keysyms.
    bool keypadNeedsNumLock() const override;
    bool numLockOn() override { return x11->numLockOn(); }

    // The backend in use; AskPortal until the portal has answered.
    HotkeyBackendChoice::Backend backend() const { return chosen; }

private:
    using Combination = QPair<quint32, quint32>;

    void portalAnswered(uint version);
    void usePortal(bool fallBack);
    void fallBackToX11();
    void portalRefused();
    void tellUserX11Only();

    std::unique_ptr<NativeHotkeys> x11;
    std::unique_ptr<PortalHotkeys> portal;
    NativeHotkeys *current = nullptr;
    HotkeyBackendChoice::Environment environment;
    QString desktop;
    HotkeyBackendChoice::Backend chosen = HotkeyBackendChoice::Backend::X11;
    // The portal, asked for by name, refused us and no X display stands in:
    // nothing takes hotkeys.
    bool refused = false;
    // Registered while the portal had not answered yet.
    QSet<Combination> waiting;
    // Accepted by the backend in use.
    QSet<Combination> accepted;
};
