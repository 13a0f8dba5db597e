#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

// The operating system's side of the global shortcuts: register and release a
// combination, and recognise a press among the native events. Keys are Windows
// virtual-key codes and flags are MOD_* values on every platform.
class NativeHotkeys
{
public:
    virtual ~NativeHotkeys() = default;

    // False when the system refuses, e.g. because the combination is held.
    virtual bool registerHotkey(quint32 nativeKey, quint32 nativeFlags) = 0;
    virtual bool unregisterHotkey(quint32 nativeKey, quint32 nativeFlags) = 0;

    // True when the native event is a press of a registered combination.
    virtual bool readPress(const QByteArray &eventType, void *message, quint32 *nativeKey,
                           quint32 *nativeFlags) = 0;

    // Whether a yes from registerHotkey() means the combination works: true
    // where the system answers at once (RegisterHotKey, key grabs), false
    // where the answer comes later or never (a desktop portal, which says
    // nothing about combinations other programs hold).
    virtual bool confirmsRegistrations() const;

    // False when the system takes no hotkeys at all (a desktop portal that
    // refused us, with no X display to grab keys on instead): a refusal then
    // says nothing about other programs.
    virtual bool available() const;

    // Whether a refusal of this combination says that another program holds
    // it, so that it may be free later and is worth asking for again. False
    // where the system has no such key, or where it does not say.
    virtual bool heldElsewhere(quint32 nativeKey, quint32 nativeFlags);

    // Whether the keypad's digits reach their hotkeys only with Num Lock on:
    // where a hotkey is registered by virtual key (Windows), the keypad sends
    // End, Down and so on with Num Lock off. X11 grabs take the key itself.
    virtual bool keypadNeedsNumLock() const;
    // Whether Num Lock is on now; true where the system cannot tell.
    virtual bool numLockOn();

    // The trigger the system reports for the combination now registered for
    // this key, in its own words; empty where it reports none (a desktop
    // portal reports one, key grabs and Windows do not).
    virtual QString reportedTrigger(quint32 nativeKey) const;

    // The name of a registration for systems that want one (RegisterHotKey):
    // a different one for every virtual-key code (0 to 0xFF) and set of
    // modifier flags (0 to 0xF), all within the range left to applications
    // (0x0000 to 0xBFFF). -1 for a pair outside those.
    static int registrationIdentifier(quint32 nativeKey, quint32 nativeFlags);

    // Where presses go that arrive outside the native events (a desktop
    // portal's signal): the global shortcuts hand their dispatch here, so a
    // backend needs nothing of theirs.
    using PressHandler = std::function<void(quint32 nativeKey, quint32 nativeFlags)>;
    static void setPressHandler(PressHandler handler);

    // The platform's implementation, or the one a test installed.
    static NativeHotkeys *instance();
    // Tests install a recording implementation; nullptr restores the platform's.
    static void setInstance(NativeHotkeys *hotkeys);

    // A press of a registered combination, for the press handler: from a
    // backend, or a press taken before the combination was registered here.
    static void deliverPress(quint32 nativeKey, quint32 nativeFlags);

private:
    static NativeHotkeys *createPlatform();
};
