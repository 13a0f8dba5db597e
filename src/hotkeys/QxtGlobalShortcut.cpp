/*
 * Forwards the public calls to the private part, which registers the combination, keeps the table
 * that routes presses to their object, and asks again later when another program holds the keys.
 */
#include "hotkeys/QxtGlobalShortcut.h"

#include "hotkeys/QxtGlobalShortcut_p.h"

QxtGlobalShortcut::QxtGlobalShortcut(QObject *parent) : QObject(parent), d(new QxtGlobalShortcutPrivate)
{
    d->setPublic(this);
}

QxtGlobalShortcut::QxtGlobalShortcut(const QKeySequence &shortcut, QObject *parent)
    : QObject(parent), d(new QxtGlobalShortcutPrivate)
{
    // Must come before setShortcut(), which enters the public object in the shared table.
    d->setPublic(this);
    setShortcut(shortcut);
}

QxtGlobalShortcut::~QxtGlobalShortcut()
{
    d->releaseAll();
    delete d;
}

QKeySequence QxtGlobalShortcut::shortcut() const
{
    return QKeySequence(d->qtKey | int(d->keyModifiers));
}

bool QxtGlobalShortcut::setShortcut(const QKeySequence &shortcut)
{
    // The old combination goes first; if the new one is refused, the old one is not restored.
    if (d->qtKey != 0)
        d->releaseSequence();
    // One object, one combination: a keypad key's goes too.
    if (d->nativeKeyCode != 0)
        d->releaseNativeKey();
    return d->applySequence(shortcut);
}

bool QxtGlobalShortcut::setShortcut(const QKeySequence &shortcut, unsigned int nativeKey)
{
    if (d->nativeKeyCode != 0)
        d->releaseNativeKey();
    return d->applyNativeKey(shortcut, nativeKey);
}

bool QxtGlobalShortcut::isEnabled() const
{
    return d->enabled;
}

void QxtGlobalShortcut::setEnabled(bool enabled)
{
    // Only silences activated(); the combination stays registered.
    d->enabled = enabled;
}

void QxtGlobalShortcut::setDisabled(bool disabled)
{
    d->enabled = !disabled;
}

const char *qxtVersion()
{
    return "0.7.0";
}
