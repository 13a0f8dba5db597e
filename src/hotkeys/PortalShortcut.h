#pragma once

#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

// How one registered combination is described to the desktop's global
// shortcuts portal: a stable id, a description for the desktop's settings and
// the trigger asked for, in the freedesktop shortcut format ("CTRL+ALT+5").
// The portal has no virtual-key codes: everything here is derived from the
// (virtual key, MOD_* flags) pair that the service registers.
class PortalShortcut
{
    // The description is shown to the user, in the interface's language.
    Q_DECLARE_TR_FUNCTIONS(PortalShortcut)

public:
    QString id;
    QString description;
    QString trigger;

    // Empty id and trigger when the key has no name the portal would know.
    static PortalShortcut forHotkey(quint32 virtualKey, quint32 modFlags, const QString &desktop);

    // The trigger's key for the keypad's digit on the given desktop
    // (XDG_CURRENT_DESKTOP, a colon-separated list).
    static QString keypadKeyName(int digit, const QString &desktop);
    // Whether that trigger answers only with Num Lock on: a keysym ("KP_5")
    // is another one ("KP_End") with Num Lock off.
    static bool keypadNeedsNumLock(const QString &desktop);
    // The trigger's key for a virtual-key code; empty when there is none.
    static QString keyName(quint32 virtualKey, const QString &desktop);
    // "CTRL", "ALT", "SHIFT", "LOGO" joined by "+", in that order.
    static QString modifierNames(quint32 modFlags);
};
