#pragma once

// What the system answered when a key's hotkey was last registered.
enum class HotkeyState {
    None,        // nothing asked for: no modifiers on a main-grid key, or never bound
    Registered,  // the system holds it for us
    Refused,     // another program holds it (or the system would not)
    Unconfirmed, // handed to a system that answers later or never (a desktop portal)
    Unavailable, // nothing takes hotkeys here (a refusing portal and no X display)
};
