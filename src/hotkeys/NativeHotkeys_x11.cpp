#include "hotkeys/NativeHotkeys.h"
#include "hotkeys/NativeHotkeys_x11.h"

#include "hotkeys/KeyCodes.h"
#include "system/Log.h"

#include <QGuiApplication>
#include <QHash>
#include <QPair>
#include <QSet>
#include <QVector>
#include <QX11Info>

#include <X11/XF86keysym.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// The keysym that a Windows virtual-key code stands for; 0 when none.
xcb_keysym_t keysymForVirtualKey(quint32 vk)
{
    using namespace VirtualKey;
    if (vk >= Digit0 && vk <= Digit9)
        return XK_0 + (vk - Digit0);
    if (vk >= LetterA && vk <= LetterZ)
        return XK_a + (vk - LetterA);
    if (vk >= Numpad0 && vk <= Numpad9)
        return XK_KP_0 + (vk - Numpad0);
    if (vk >= F1 && vk <= F24)
        return XK_F1 + (vk - F1);

    switch (vk) {
    case Space: return XK_space;
    case Multiply: return XK_KP_Multiply;
    case Add: return XK_KP_Add;
    case Separator: return XK_KP_Separator;
    case Subtract: return XK_KP_Subtract;
    case Divide: return XK_KP_Divide;
    case Escape: return XK_Escape;
    case Tab: return XK_Tab;
    case Backspace: return XK_BackSpace;
    case Return: return XK_Return;
    case Insert: return XK_Insert;
    case Delete: return XK_Delete;
    case Pause: return XK_Pause;
    case Print: return XK_Print;
    case Clear: return XK_Clear;
    case Home: return XK_Home;
    case End: return XK_End;
    case Left: return XK_Left;
    case Up: return XK_Up;
    case Right: return XK_Right;
    case Down: return XK_Down;
    case PageUp: return XK_Prior;
    case PageDown: return XK_Next;
    case VolumeDown: return XF86XK_AudioLowerVolume;
    case VolumeMute: return XF86XK_AudioMute;
    case VolumeUp: return XF86XK_AudioRaiseVolume;
    case MediaPlay: return XF86XK_AudioPlay;
    case MediaStop: return XF86XK_AudioStop;
    case MediaPrevious: return XF86XK_AudioPrev;
    case MediaNext: return XF86XK_AudioNext;
    default: return 0;
    }
}

uint16_t modifiersForFlags(quint32 flags)
{
    uint16_t mask = 0;
    if (flags & HotkeyFlag::Alt)
        mask |= XCB_MOD_MASK_1;
    if (flags & HotkeyFlag::Control)
        mask |= XCB_MOD_MASK_CONTROL;
    if (flags & HotkeyFlag::Shift)
        mask |= XCB_MOD_MASK_SHIFT;
    if (flags & HotkeyFlag::Win)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

// XKB's notification numbers, found in the second byte of its events.
constexpr uint8_t xkbNewKeyboardNotify = 0;
constexpr uint8_t xkbMapNotify = 1;

} // namespace

// Global shortcuts as passive key grabs on the root window. The server sends
// a grabbed press to this client alone, whichever window has the focus.
class XcbNativeHotkeys : public NativeHotkeys
{
public:
    XcbNativeHotkeys() = default;
    // On a connection of the caller's, read by the caller: no toolkit needed.
    XcbNativeHotkeys(xcb_connection_t *own, xcb_window_t root) : ownConnection(own), ownRoot(root) {}

    bool registerHotkey(quint32 nativeKey, quint32 nativeFlags) override;
    bool unregisterHotkey(quint32 nativeKey, quint32 nativeFlags) override;
    bool readPress(const QByteArray &eventType, void *message, quint32 *nativeKey, quint32 *nativeFlags) override;
    bool numLockOn() override;
    bool heldElsewhere(quint32 nativeKey, quint32 nativeFlags) override;

private:
    struct Grab
    {
        xcb_keycode_t keycode = 0;
        uint16_t modifiers = 0;
        // The lock variants the server accepted; empty while not grabbed.
        QVector<uint16_t> variants;
    };
    using Combination = QPair<quint32, quint32>;

    xcb_connection_t *connection();
    xcb_window_t root() const;
    void loadKeyboardMapping(xcb_connection_t *c);
    xcb_keycode_t keycodeFor(xcb_keysym_t keysym) const;
    QVector<uint16_t> lockVariants() const;
    bool heldByUs(xcb_keycode_t keycode, uint16_t modifiers) const;
    bool grab(xcb_connection_t *c, quint32 nativeKey, quint32 nativeFlags, Grab *grab);
    void ungrab(xcb_connection_t *c, Grab *grab);
    void grabAgain(xcb_connection_t *c);
    bool isMappingChange(const xcb_generic_event_t *event) const;
    bool isAutoRepeat(const xcb_key_press_event_t *press);

    QHash<Combination, Grab> held;

    // The connection the grabs were made on; events come from it alone.
    xcb_connection_t *grabConnection = nullptr;
    xcb_connection_t *ownConnection = nullptr;
    xcb_window_t ownRoot = 0;
    bool unavailableLogged = false;
    bool waylandLogged = false;

    bool mappingLoaded = false;
    xcb_keycode_t minKeycode = 0;
    int keysymsPerKeycode = 0;
    QVector<xcb_keysym_t> keysyms;
    uint16_t numLockMask = 0;

    bool xkbQueried = false;
    uint8_t xkbFirstEvent = 0;

    // Keys whose press was a hotkey and that have not been released since,
    // and when each such key was last released.
    QSet<xcb_keycode_t> keysDown;
    QHash<xcb_keycode_t, xcb_timestamp_t> lastRelease;
};

xcb_connection_t *XcbNativeHotkeys::connection()
{
    if (ownConnection)
        return grabConnection = ownConnection;
    xcb_connection_t *c = nullptr;
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        c = QX11Info::connection();
    if (!c || xcb_connection_has_error(c)) {
        if (!unavailableLogged) {
            unavailableLogged = true;
            LOG_INFO("global hotkeys are unavailable: no X11 display");
        }
        return nullptr;
    }
    if (!waylandLogged && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        waylandLogged = true;
        LOG_INFO("Wayland session: global hotkeys reach Pellora only while an X11 program has the focus");
    }
    grabConnection = c;
    return c;
}

xcb_window_t XcbNativeHotkeys::root() const
{
    return ownConnection ? ownRoot : xcb_window_t(QX11Info::appRootWindow());
}

void XcbNativeHotkeys::loadKeyboardMapping(xcb_connection_t *c)
{
    mappingLoaded = true;
    keysyms.clear();
    keysymsPerKeycode = 0;
    numLockMask = 0;

    // The toolkit follows the keyboard through XKB on this same connection,
    // and the server then reports changes as XKB events, not core ones.
    if (!xkbQueried) {
        xkbQueried = true;
        const char name[] = "XKEYBOARD";
        if (xcb_query_extension_reply_t *reply =
                xcb_query_extension_reply(c, xcb_query_extension(c, uint16_t(std::strlen(name)), name), nullptr)) {
            if (reply->present)
                xkbFirstEvent = reply->first_event;
            std::free(reply);
        }
    }

    const xcb_setup_t *setup = xcb_get_setup(c);
    minKeycode = setup->min_keycode;
    const uint8_t count = uint8_t(setup->max_keycode - setup->min_keycode + 1);
    xcb_get_keyboard_mapping_reply_t *mapping =
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, minKeycode, count), nullptr);
    if (!mapping)
        return;
    keysymsPerKeycode = mapping->keysyms_per_keycode;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(mapping);
    const int length = xcb_get_keyboard_mapping_keysyms_length(mapping);
    keysyms = QVector<xcb_keysym_t>(syms, syms + length);
    std::free(mapping);

    // Num Lock's modifier bit is whichever modifier holds its key: usually
    // Mod2, but the keyboard configuration decides.
    QVector<xcb_keycode_t> numLockKeys;
    for (int i = 0; keysymsPerKeycode > 0 && i < keysyms.size(); ++i) {
        if (keysyms.at(i) == XK_Num_Lock)
            numLockKeys.append(xcb_keycode_t(minKeycode + i / keysymsPerKeycode));
    }
    xcb_get_modifier_mapping_reply_t *modifiers =
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr);
    if (!modifiers)
        return;
    const xcb_keycode_t *keys = xcb_get_modifier_mapping_keycodes(modifiers);
    const int perModifier = modifiers->keycodes_per_modifier;
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int k = 0; k < perModifier; ++k) {
            const xcb_keycode_t key = keys[modifier * perModifier + k];
            if (key != 0 && numLockKeys.contains(key))
                numLockMask |= uint16_t(1u << modifier);
        }
    }
    std::free(modifiers);
}

xcb_keycode_t XcbNativeHotkeys::keycodeFor(xcb_keysym_t keysym) const
{
    if (keysym == 0 || keysymsPerKeycode <= 0)
        return 0;
    // The lowest shift level wins, so a symbol that is a key's own beats one
    // that another key reaches only through a modifier.
    const int keycodes = keysyms.size() / keysymsPerKeycode;
    for (int level = 0; level < keysymsPerKeycode; ++level) {
        for (int k = 0; k < keycodes; ++k) {
            if (keysyms.at(k * keysymsPerKeycode + level) == keysym)
                return xcb_keycode_t(minKeycode + k);
        }
    }
    return 0;
}

// The modifier that Num Lock locks, as the server holds it now.
bool XcbNativeHotkeys::numLockOn()
{
    xcb_connection_t *c = connection();
    if (!c)
        return true;
    if (!mappingLoaded)
        loadKeyboardMapping(c);
    if (numLockMask == 0)
        return true;
    xcb_query_pointer_reply_t *reply =
        xcb_query_pointer_reply(c, xcb_query_pointer(c, root()), nullptr);
    if (!reply)
        return true;
    const bool on = (reply->mask & numLockMask) != 0;
    std::free(reply);
    return on;
}

// The server refuses a grab on a key it has only when another client holds
// it; a key this keyboard lacks is never grabbed.
bool XcbNativeHotkeys::heldElsewhere(quint32 nativeKey, quint32 nativeFlags)
{
    xcb_connection_t *c = connection();
    if (!c)
        return false;
    if (!mappingLoaded)
        loadKeyboardMapping(c);
    const xcb_keycode_t keycode = keycodeFor(keysymForVirtualKey(nativeKey));
    return keycode != 0 && !heldByUs(keycode, modifiersForFlags(nativeFlags));
}

QVector<uint16_t> XcbNativeHotkeys::lockVariants() const
{
    QVector<uint16_t> variants{0, XCB_MOD_MASK_LOCK};
    if (numLockMask != 0 && numLockMask != XCB_MOD_MASK_LOCK)
        variants << numLockMask << uint16_t(numLockMask | XCB_MOD_MASK_LOCK);
    return variants;
}

bool XcbNativeHotkeys::heldByUs(xcb_keycode_t keycode, uint16_t modifiers) const
{
    for (const Grab &g : held) {
        if (!g.variants.isEmpty() && g.keycode == keycode && g.modifiers == modifiers)
            return true;
    }
    return false;
}

bool XcbNativeHotkeys::grab(xcb_connection_t *c, quint32 nativeKey, quint32 nativeFlags, Grab *grab)
{
    if (!mappingLoaded)
        loadKeyboardMapping(c);
    grab->variants.clear();
    // No keycode means no such key on this keyboard. Keycode 0 must never be
    // grabbed: the server reads it as "any key" and would take every press.
    grab->keycode = keycodeFor(keysymForVirtualKey(nativeKey));
    grab->modifiers = modifiersForFlags(nativeFlags);
    if (grab->keycode == 0)
        return false;
    // The server accepts a second grab from the same client without a word.
    if (heldByUs(grab->keycode, grab->modifiers))
        return false;

    const QVector<uint16_t> variants = lockVariants();
    QVector<xcb_void_cookie_t> cookies;
    for (uint16_t lock : variants) {
        cookies << xcb_grab_key_checked(c, 0, root(), uint16_t(grab->modifiers | lock), grab->keycode,
                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    }
    bool refused = false;
    for (int i = 0; i < cookies.size(); ++i) {
        if (xcb_generic_error_t *error = xcb_request_check(c, cookies.at(i))) {
            refused = true;
            std::free(error);
        } else {
            grab->variants << variants.at(i);
        }
    }
    if (refused)
        ungrab(c, grab);
    return !refused;
}

void XcbNativeHotkeys::ungrab(xcb_connection_t *c, Grab *grab)
{
    for (uint16_t lock : qAsConst(grab->variants))
        xcb_ungrab_key(c, grab->keycode, root(), uint16_t(grab->modifiers | lock));
    grab->variants.clear();
    xcb_flush(c);
}

bool XcbNativeHotkeys::registerHotkey(quint32 nativeKey, quint32 nativeFlags)
{
    xcb_connection_t *c = connection();
    if (!c)
        return false;
    const Combination combination(nativeKey, nativeFlags);
    if (held.contains(combination))
        return false;
    Grab g;
    if (!grab(c, nativeKey, nativeFlags, &g))
        return false;
    held.insert(combination, g);
    return true;
}

bool XcbNativeHotkeys::unregisterHotkey(quint32 nativeKey, quint32 nativeFlags)
{
    const auto it = held.find(Combination(nativeKey, nativeFlags));
    if (it == held.end())
        return false;
    if (xcb_connection_t *c = connection())
        ungrab(c, &it.value());
    held.erase(it);
    return true;
}

void XcbNativeHotkeys::grabAgain(xcb_connection_t *c)
{
    const QVector<uint16_t> oldLocks = lockVariants();
    loadKeyboardMapping(c);
    const bool locksMoved = lockVariants() != oldLocks;
    // Most notifications move none of our keys (the server sends one whenever
    // presses start coming from another keyboard device): those grabs stay as
    // they are, so no press can slip through between an ungrab and a grab.
    // The moved ones lose their old grabs before any new one is made, so none
    // is mistaken for our own.
    QVector<Combination> moved;
    for (auto it = held.begin(); it != held.end(); ++it) {
        Grab &g = it.value();
        const xcb_keycode_t keycode = keycodeFor(keysymForVirtualKey(it.key().first));
        if (!locksMoved && !g.variants.isEmpty() && keycode == g.keycode)
            continue;
        ungrab(c, &g);
        moved << it.key();
    }
    for (const Combination &combination : qAsConst(moved)) {
        if (!grab(c, combination.first, combination.second, &held[combination])) {
            LOG_ERROR("hotkey 0x%x with flags 0x%x is lost after the keyboard change", combination.first,
                      combination.second);
        }
    }
}

bool XcbNativeHotkeys::isMappingChange(const xcb_generic_event_t *event) const
{
    const uint8_t type = event->response_type & ~0x80;
    if (type == XCB_MAPPING_NOTIFY) {
        const auto *notify = reinterpret_cast<const xcb_mapping_notify_event_t *>(event);
        return notify->request == XCB_MAPPING_KEYBOARD || notify->request == XCB_MAPPING_MODIFIER;
    }
    return xkbFirstEvent != 0 && type == xkbFirstEvent
           && (event->pad0 == xkbNewKeyboardNotify || event->pad0 == xkbMapNotify);
}

bool XcbNativeHotkeys::readPress(const QByteArray &eventType, void *message, quint32 *nativeKey,
                                 quint32 *nativeFlags)
{
    if (eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const uint8_t type = event->response_type & ~0x80;
    if (type == XCB_KEY_RELEASE) {
        // While a grab is active the server sends the key's release here too.
        const auto *release = reinterpret_cast<const xcb_key_release_event_t *>(event);
        if (keysDown.remove(release->detail))
            lastRelease.insert(release->detail, release->time);
        return false;
    }
    if (type != XCB_KEY_PRESS) {
        if (mappingLoaded && grabConnection && isMappingChange(event)) {
            if (held.isEmpty())
                mappingLoaded = false; // read again on the next registration
            else
                grabAgain(grabConnection);
        }
        return false;
    }
    const auto *press = reinterpret_cast<const xcb_key_press_event_t *>(event);
    // Caps Lock and Num Lock are grabbed in every state; mouse buttons and
    // the other modifiers are not part of a combination.
    const uint16_t modifiers = press->state & 0xFF & ~(XCB_MOD_MASK_LOCK | numLockMask);
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        const Grab &g = it.value();
        if (!g.variants.isEmpty() && g.keycode == press->detail && g.modifiers == modifiers) {
            if (isAutoRepeat(press))
                return false;
            *nativeKey = it.key().first;
            *nativeFlags = it.key().second;
            return true;
        }
    }
    return false;
}

bool XcbNativeHotkeys::isAutoRepeat(const xcb_key_press_event_t *press)
{
    // One launch per press. A held key repeats in one of two ways: as a
    // release and a press that carry the same time (the server's default),
    // or, with XKB's detectable auto-repeat, as presses without a release in
    // between.
    const auto released = lastRelease.constFind(press->detail);
    const bool releasedJustNow = released != lastRelease.cend() && released.value() == press->time;
    const bool stillDown = keysDown.contains(press->detail);
    keysDown.insert(press->detail);
    return releasedJustNow || stillDown;
}

NativeHotkeys *createX11NativeHotkeys()
{
    return new XcbNativeHotkeys;
}

NativeHotkeys *createX11NativeHotkeys(xcb_connection_t *connection, xcb_window_t root)
{
    return new XcbNativeHotkeys(connection, root);
}
