/*
 * Translates the toolkit's keys and modifiers into virtual-key codes and MOD_* flags, by pure
 * functions without state. ofWindowKey() splits a sequence into its key and modifier bits and
 * passes them to the other two. For a keypad key it takes the code from the key's number instead.
 */
#include "hotkeys/KeyCombination.h"

#include "hotkeys/KeyCodes.h"

quint32 KeyCombination::nativeKey(Qt::Key key)
{
    using namespace VirtualKey;
    // Digits, letters and F-keys run in the same order on both sides, so an offset is enough:
    // Key_C is 2 past Key_A and gives 0x43.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return Digit0 + quint32(key - Qt::Key_0);
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return LetterA + quint32(key - Qt::Key_A);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return F1 + quint32(key - Qt::Key_F1);

    switch (key) {
    case Qt::Key_Space: return Space;
    // The operators and the comma take the keypad's codes, whichever key typed them.
    case Qt::Key_Asterisk: return Multiply;
    case Qt::Key_Plus: return Add;
    case Qt::Key_Comma: return Separator;
    case Qt::Key_Minus: return Subtract;
    case Qt::Key_Slash: return Divide;
    case Qt::Key_Escape: return Escape;
    // The toolkit reports Tab pressed with Shift as Backtab, though it is the same key.
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return Tab;
    case Qt::Key_Backspace: return Backspace;
    case Qt::Key_Return:
    case Qt::Key_Enter: return Return;
    case Qt::Key_Insert: return Insert;
    case Qt::Key_Delete: return Delete;
    case Qt::Key_Pause: return Pause;
    case Qt::Key_Print: return Print;
    case Qt::Key_Clear: return Clear;
    case Qt::Key_Home: return Home;
    case Qt::Key_End: return End;
    case Qt::Key_Left: return Left;
    case Qt::Key_Up: return Up;
    case Qt::Key_Right: return Right;
    case Qt::Key_Down: return Down;
    case Qt::Key_PageUp: return PageUp;
    case Qt::Key_PageDown: return PageDown;
    case Qt::Key_VolumeDown: return VolumeDown;
    case Qt::Key_VolumeMute: return VolumeMute;
    case Qt::Key_VolumeUp: return VolumeUp;
    case Qt::Key_MediaPlay: return MediaPlay;
    case Qt::Key_MediaStop: return MediaStop;
    case Qt::Key_MediaPrevious: return MediaPrevious;
    case Qt::Key_MediaNext: return MediaNext;
    default: return 0;
    }
}

quint32 KeyCombination::nativeFlags(Qt::KeyboardModifiers modifiers)
{
    quint32 flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= HotkeyFlag::Shift;
    if (modifiers & Qt::ControlModifier)
        flags |= HotkeyFlag::Control;
    if (modifiers & Qt::AltModifier)
        flags |= HotkeyFlag::Alt;
    if (modifiers & Qt::MetaModifier)
        flags |= HotkeyFlag::Win;
    return flags;
}

QPair<quint32, quint32> KeyCombination::ofWindowKey(bool keypad, int number, const QKeySequence &sequence)
{
    // The modifiers a combination carries; the rest of the value is the key.
    constexpr int modifierMask = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    // Only the first combination of a sequence counts. An empty one gives no flags, and key 0
    // unless the key is on the keypad.
    const int value = sequence.isEmpty() ? 0 : sequence[0];
    // For "Alt+Ctrl+5" and number 5, the keypad gives 0x65 and the main row 0x35, both with flags
    // 0x3.
    const quint32 key = keypad ? VirtualKey::keypadKey(number) : nativeKey(Qt::Key(value & ~modifierMask));
    return qMakePair(key, nativeFlags(Qt::KeyboardModifiers(value & modifierMask)));
}
