#pragma once

#include "keys/HotkeyState.h"
#include "store/KeyOptions.h"

#include <QString>
#include <QStringList>

// The words a key's tool tip is made of.
namespace KeyToolTip {

// Everything the tip says about one key.
struct Facts {
    bool keypad = false;
    int number = 0;
    unsigned int modifiers = 0; // 1 Alt, 2 Ctrl
    QString target;             // empty: unbound
    QString missingTarget;      // the stored target, not there in this run
    HotkeyState state = HotkeyState::None;
    QString reportedTrigger;    // the trigger the desktop reports, where it does
    bool numLockOff = false;    // Num Lock is off where the keypad's hotkeys need it
    KeyOptions options;         // how a bound key starts its program
};

// The hotkey as a user reads it: "Ctrl+Alt+5", "Alt+小键盘 5", "小键盘 5";
// empty for a main-grid key without modifiers, which has none.
QString hotkeyInWords(bool keypad, int number, unsigned int modifiers);

// The key as the tray message names it: "主键盘 5", "小键盘 5".
QString keyName(bool keypad, int number);

// The tip, one statement a line: the full target, the hotkey and its state;
// for an unbound key how to bind it. Rich text, every piece escaped, so a
// path holding "<" is shown as it is.
QString text(const Facts &facts);

// The lines of text() as plain text.
QStringList lines(const Facts &facts);

// The tip's statement of a hotkey another program holds.
QString takenText();

// The tip's statement of a hotkey nothing on this desktop takes.
QString unavailableText();

} // namespace KeyToolTip
