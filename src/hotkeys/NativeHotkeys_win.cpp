#include "hotkeys/NativeHotkeys.h"

#include "hotkeys/HotkeyRepeatFilter.h"
#include "hotkeys/KeyCodes.h"

#include <QTimer>

#include <windows.h>

namespace {

// Thread hotkeys: registered without a window, the system posts WM_HOTKEY to
// the registering thread's queue, where the toolkit's dispatcher sees it.
class WinNativeHotkeys : public NativeHotkeys
{
public:
    bool registerHotkey(quint32 nativeKey, quint32 nativeFlags) override
    {
        const int id = registrationIdentifier(nativeKey, nativeFlags);
        if (id < 0)
            return false; // no virtual-key code, or flags of no combination
        // One launch per press: a held combination must not post a hotkey
        // for every keyboard repeat.
        return RegisterHotKey(nullptr, id, UINT(nativeFlags | HotkeyFlag::NoRepeat), UINT(nativeKey)) != 0;
    }

    bool unregisterHotkey(quint32 nativeKey, quint32 nativeFlags) override
    {
        const int id = registrationIdentifier(nativeKey, nativeFlags);
        return id >= 0 && UnregisterHotKey(nullptr, id) != 0;
    }

    // RegisterHotKey refuses a valid combination only when it is registered
    // already, and ours are never asked for twice.
    bool heldElsewhere(quint32 nativeKey, quint32 nativeFlags) override
    {
        return nativeKey != 0 && registrationIdentifier(nativeKey, nativeFlags) >= 0;
    }

    bool keypadNeedsNumLock() const override { return true; }

    bool numLockOn() override
    {
        // The low bit is the toggle's state.
        return (GetKeyState(VK_NUMLOCK) & 1) != 0;
    }

    bool readPress(const QByteArray &eventType, void *message, quint32 *nativeKey, quint32 *nativeFlags) override
    {
        // Thread messages come through the dispatcher's filter; window
        // messages, should a hotkey ever be registered with a window, through
        // the platform plugin's.
        if (eventType != "windows_dispatcher_MSG" && eventType != "windows_generic_MSG")
            return false;
        const MSG *msg = static_cast<const MSG *>(message);
        if (!msg || msg->message != WM_HOTKEY)
            return false;
        // lParam: the MOD_* flags in the low word, the virtual-key code above.
        // The no-repeat flag is how it was registered, not which keys were
        // held: the combination is matched without it.
        *nativeFlags = LOWORD(msg->lParam) & ~HotkeyFlag::NoRepeat;
        *nativeKey = HIWORD(msg->lParam);
        // Where the no-repeat flag is not honoured (Wine), a held combination
        // posts a hotkey for every keyboard repeat: those are dropped here.
        if (!repeats.isNewPress(*nativeKey, *nativeFlags))
            return false;
        watchRelease();
        return true;
    }

private:
    // Looks at the keys until the combination let through is let go, so that
    // its next press counts even when it comes with the same keys down.
    void watchRelease()
    {
        if (!releaseWatch) {
            releaseWatch = new QTimer;
            releaseWatch->setInterval(20);
            QObject::connect(releaseWatch, &QTimer::timeout, [this] {
                if (!repeats.poll())
                    releaseWatch->stop();
            });
        }
        releaseWatch->start();
    }

    HotkeyRepeatFilter repeats{[](quint32 virtualKey) { return (GetAsyncKeyState(int(virtualKey)) & 0x8000) != 0; }};
    // Lives as long as the backend, for the life of the process.
    QTimer *releaseWatch = nullptr;
};

} // namespace

NativeHotkeys *NativeHotkeys::createPlatform()
{
    return new WinNativeHotkeys;
}
