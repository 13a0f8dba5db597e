#pragma once

#include <QtGlobal>

#include <functional>

// One launch per press where the system repeats a held hotkey although it was
// registered without repeats (Wine ignores MOD_NOREPEAT). A press of the
// combination let through last, arriving while all of its keys have stayed
// down since, is a repeat and is dropped. Which keys are down comes from the
// caller (GetAsyncKeyState on Windows), so the rule is the same everywhere.
class HotkeyRepeatFilter
{
public:
    // Whether a key, by its virtual-key code, is down now.
    using KeyDown = std::function<bool(quint32 virtualKey)>;

    explicit HotkeyRepeatFilter(KeyDown keyDown);

    // True for a new press, which is then the one later presses are measured
    // against; false for a repeat of the combination held since its press.
    bool isNewPress(quint32 nativeKey, quint32 nativeFlags);

    // Looks at the keys again: once one of the held combination's keys is up,
    // its next press is a new one even when it arrives with all of them down
    // again. True while the combination is still held; the caller polls until
    // false.
    bool poll();

private:
    bool stillHeld() const;

    KeyDown keyDown;
    bool holding = false;
    quint32 heldKey = 0;
    quint32 heldFlags = 0;
};
