/*
 * Tells a fresh press from a keyboard repeat by remembering the last combination let through,
 * which isNewPress() records and poll() forgets once one of its keys is up.
 */
#include "hotkeys/HotkeyRepeatFilter.h"

#include "hotkeys/KeyCodes.h"

#include <utility>

HotkeyRepeatFilter::HotkeyRepeatFilter(KeyDown keyDown) : keyDown(std::move(keyDown)) {}

bool HotkeyRepeatFilter::isNewPress(quint32 nativeKey, quint32 nativeFlags)
{
    if (holding && nativeKey == heldKey && nativeFlags == heldFlags && stillHeld())
        return false;
    // A different combination takes over here, even while the earlier one is still down.
    holding = true;
    heldKey = nativeKey;
    heldFlags = nativeFlags;
    return true;
}

bool HotkeyRepeatFilter::poll()
{
    if (holding && !stillHeld())
        holding = false;
    return holding;
}

bool HotkeyRepeatFilter::stillHeld() const
{
    if (!keyDown(heldKey))
        return false;
    if ((heldFlags & HotkeyFlag::Alt) && !keyDown(VirtualKey::Menu))
        return false;
    if ((heldFlags & HotkeyFlag::Control) && !keyDown(VirtualKey::Control))
        return false;
    if ((heldFlags & HotkeyFlag::Shift) && !keyDown(VirtualKey::Shift))
        return false;
    // The flag names no side, so either Windows key keeps it held.
    if ((heldFlags & HotkeyFlag::Win) && !keyDown(VirtualKey::LeftWin) && !keyDown(VirtualKey::RightWin))
        return false;
    return true;
}
