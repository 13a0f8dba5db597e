#pragma once

#include <QtGlobal>

// The key codes every caller of the hotkey service speaks, on every platform:
// Windows virtual-key codes for keys and the MOD_* values of RegisterHotKey for
// modifiers. The backends of other systems translate from these.
namespace VirtualKey {

constexpr quint32 Backspace = 0x08;     // VK_BACK
constexpr quint32 Tab = 0x09;           // VK_TAB
constexpr quint32 Clear = 0x0C;         // VK_CLEAR
constexpr quint32 Return = 0x0D;        // VK_RETURN
constexpr quint32 Shift = 0x10;         // VK_SHIFT, either side
constexpr quint32 Control = 0x11;       // VK_CONTROL, either side
constexpr quint32 Menu = 0x12;          // VK_MENU: Alt, either side
constexpr quint32 Pause = 0x13;         // VK_PAUSE
constexpr quint32 Escape = 0x1B;        // VK_ESCAPE
constexpr quint32 Space = 0x20;         // VK_SPACE
constexpr quint32 PageUp = 0x21;        // VK_PRIOR
constexpr quint32 PageDown = 0x22;      // VK_NEXT
constexpr quint32 End = 0x23;           // VK_END
constexpr quint32 Home = 0x24;          // VK_HOME
constexpr quint32 Left = 0x25;          // VK_LEFT
constexpr quint32 Up = 0x26;            // VK_UP
constexpr quint32 Right = 0x27;         // VK_RIGHT
constexpr quint32 Down = 0x28;          // VK_DOWN
constexpr quint32 Print = 0x2A;         // VK_PRINT
constexpr quint32 Insert = 0x2D;        // VK_INSERT
constexpr quint32 Delete = 0x2E;        // VK_DELETE
// The digits of the main row and the letters are their own ASCII codes.
constexpr quint32 Digit0 = 0x30;
constexpr quint32 Digit9 = 0x39;
constexpr quint32 LetterA = 0x41;
constexpr quint32 LetterZ = 0x5A;
constexpr quint32 LeftWin = 0x5B;       // VK_LWIN
constexpr quint32 RightWin = 0x5C;      // VK_RWIN
constexpr quint32 Numpad0 = 0x60;       // VK_NUMPAD0; VK_NUMPAD9 is 0x69
constexpr quint32 Numpad9 = 0x69;
constexpr quint32 Multiply = 0x6A;      // VK_MULTIPLY
constexpr quint32 Add = 0x6B;           // VK_ADD
constexpr quint32 Separator = 0x6C;     // VK_SEPARATOR
constexpr quint32 Subtract = 0x6D;      // VK_SUBTRACT
constexpr quint32 Divide = 0x6F;        // VK_DIVIDE
constexpr quint32 F1 = 0x70;            // VK_F1; each next F-key one more
constexpr quint32 F24 = 0x87;           // VK_F24
constexpr quint32 VolumeMute = 0xAD;    // VK_VOLUME_MUTE
constexpr quint32 VolumeDown = 0xAE;    // VK_VOLUME_DOWN
constexpr quint32 VolumeUp = 0xAF;      // VK_VOLUME_UP
constexpr quint32 MediaNext = 0xB0;     // VK_MEDIA_NEXT_TRACK
constexpr quint32 MediaPrevious = 0xB1; // VK_MEDIA_PREV_TRACK
constexpr quint32 MediaStop = 0xB2;     // VK_MEDIA_STOP
constexpr quint32 MediaPlay = 0xB3;     // VK_MEDIA_PLAY_PAUSE

// The numeric keypad's digit n (0 to 9). The toolkit gives the keypad's digits
// the same key as the main row's, so callers name them by this code.
constexpr quint32 keypadKey(int n)
{
    return Numpad0 + quint32(n);
}

} // namespace VirtualKey

namespace HotkeyFlag {

constexpr quint32 Alt = 0x0001;      // MOD_ALT
constexpr quint32 Control = 0x0002;  // MOD_CONTROL
constexpr quint32 Shift = 0x0004;    // MOD_SHIFT
constexpr quint32 Win = 0x0008;      // MOD_WIN
// MOD_NOREPEAT: a held combination reports its first press only. The Windows
// backend adds it to every registration; it is never part of a combination.
constexpr quint32 NoRepeat = 0x4000;

} // namespace HotkeyFlag
