#pragma once

#include <QKeySequence>
#include <QPair>
#include <QtGlobal>

// The combinations in the codes of KeyCodes.h: what the toolkit's keys and
// modifiers are, and what a key of the window registers. The keys register
// through these, and so does what holds their hotkeys before they exist.
namespace KeyCombination {

// A key of the toolkit as a virtual-key code; 0 for one outside the mapping.
quint32 nativeKey(Qt::Key key);
// Modifiers as MOD_* flags; the keypad bit adds nothing.
quint32 nativeFlags(Qt::KeyboardModifiers modifiers);

// The combination of the window's key `number` (keypad or main row) whose
// hotkey reads `sequence` ("Alt+Ctrl+5"): the keypad's keys take the
// keypad's digit, which the toolkit does not tell from the main row's.
QPair<quint32, quint32> ofWindowKey(bool keypad, int number, const QKeySequence &sequence);

} // namespace KeyCombination
