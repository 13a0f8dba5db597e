#include "hotkeys/QxtGlobalShortcut_p.h"

#include "hotkeys/NativeHotkeys.h"

#include <QAbstractEventDispatcher>
#include <QtGlobal>

QHash<QxtGlobalShortcutPrivate::Combination, QxtGlobalShortcut *> QxtGlobalShortcutPrivate::shortcutTable;
int QxtGlobalShortcutPrivate::filterUsers = 0;
QxtGlobalShortcutPrivate *QxtGlobalShortcutPrivate::installedFilter = nullptr;
QList<QxtGlobalShortcutPrivate *> QxtGlobalShortcutPrivate::liveParts;

namespace {

// Shift, Control, Alt and Meta: the only modifiers a combination carries.
constexpr int combinationModifierMask = 0x1E000000;

// Only the first key of a sequence counts; bits such as KeypadModifier stay in
// the key and take it out of the mapping.
void splitSequence(const QKeySequence &shortcut, qint32 *key, Qt::KeyboardModifiers *modifiers)
{
    if (shortcut.isEmpty()) {
        *key = 0;
        *modifiers = Qt::NoModifier;
        return;
    }
    const int value = shortcut[0];
    *modifiers = Qt::KeyboardModifiers(value & combinationModifierMask);
    *key = value & ~combinationModifierMask;
}

QByteArray portableText(qint32 key, Qt::KeyboardModifiers modifiers)
{
    return QKeySequence(key | int(modifiers)).toString(QKeySequence::PortableText).toUtf8();
}

} // namespace

QxtGlobalShortcutPrivate::QxtGlobalShortcutPrivate()
{
    if (filterUsers == 0) {
        if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance()) {
            dispatcher->installNativeEventFilter(this);
            installedFilter = this;
        }
    }
    ++filterUsers;
    liveParts.append(this);
}

QxtGlobalShortcutPrivate::~QxtGlobalShortcutPrivate()
{
    --filterUsers;
    liveParts.removeOne(this);
    if (installedFilter != this)
        return;
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher)
        dispatcher->removeNativeEventFilter(this);
    installedFilter = nullptr;
    // Every part filters alike; hand the job to one that stays.
    if (filterUsers > 0 && dispatcher && !liveParts.isEmpty()) {
        installedFilter = liveParts.first();
        dispatcher->installNativeEventFilter(installedFilter);
    }
}

bool QxtGlobalShortcutPrivate::applySequence(const QKeySequence &shortcut)
{
    splitSequence(shortcut, &qtKey, &keyModifiers);
    const quint32 nativeKey = toNativeKeyCode(Qt::Key(qtKey));
    const quint32 nativeFlags = toNativeModifiers(keyModifiers);
    if (nativeRegister(nativeKey, nativeFlags)) {
        shortcutTable.insert(Combination(nativeKey, nativeFlags), &pub());
        return true;
    }
    qWarning("QxtGlobalShortcut failed to register: \"%s\"", portableText(qtKey, keyModifiers).constData());
    return false;
}

bool QxtGlobalShortcutPrivate::applyNativeKey(const QKeySequence &shortcut, quint32 nativeKey)
{
    if (nativeKey == 0)
        return false;
    qint32 ignoredKey = 0;
    nativeKeyCode = nativeKey;
    splitSequence(shortcut, &ignoredKey, &keyModifiers);
    const quint32 nativeFlags = toNativeModifiers(keyModifiers);
    const bool registered = nativeRegister(nativeKey, nativeFlags);
    if (registered) {
        shortcutTable.insert(Combination(nativeKey, nativeFlags), &pub());
    } else {
        // A refused combination belongs to someone else: naming this object
        // for it would take the presses away from the object that holds it.
        qWarning("QxtGlobalShortcut failed to register 1");
    }
    return registered;
}

bool QxtGlobalShortcutPrivate::releaseSequence()
{
    const quint32 nativeKey = toNativeKeyCode(Qt::Key(qtKey));
    const quint32 nativeFlags = toNativeModifiers(keyModifiers);
    const Combination combination(nativeKey, nativeFlags);
    bool released = false;
    if (shortcutTable.value(combination) == &pub() && nativeUnregister(nativeKey, nativeFlags)) {
        shortcutTable.remove(combination);
        released = true;
    } else {
        qWarning("QxtGlobalShortcut failed to unregister: \"%s\"", portableText(qtKey, keyModifiers).constData());
    }
    qtKey = 0;
    keyModifiers = Qt::NoModifier;
    return released;
}

void QxtGlobalShortcutPrivate::releaseNativeKey()
{
    const Combination combination(nativeKeyCode, toNativeModifiers(keyModifiers));
    // Only what this object holds: a refused combination is someone else's.
    if (shortcutTable.value(combination) == &pub()) {
        nativeUnregister(combination.first, combination.second);
        shortcutTable.remove(combination);
    }
    qtKey = 0;
    keyModifiers = Qt::NoModifier;
    nativeKeyCode = 0;
}

void QxtGlobalShortcutPrivate::releaseAll()
{
    const quint32 nativeKey = nativeKeyCode;
    const quint32 nativeFlags = toNativeModifiers(keyModifiers);
    if (qtKey != 0)
        releaseSequence();
    if (nativeKey != 0) {
        const Combination combination(nativeKey, nativeFlags);
        if (shortcutTable.value(combination) == &pub()) {
            nativeUnregister(nativeKey, nativeFlags);
            shortcutTable.remove(combination);
        }
    }
    // A sequence whose key was forgotten by a later native-key release is
    // still registered under this object: give it back to the system too.
    for (auto it = shortcutTable.begin(); it != shortcutTable.end();) {
        if (it.value() == &pub()) {
            nativeUnregister(it.key().first, it.key().second);
            it = shortcutTable.erase(it);
        } else {
            ++it;
        }
    }
    qtKey = 0;
    nativeKeyCode = 0;
    keyModifiers = Qt::NoModifier;
}

bool QxtGlobalShortcutPrivate::nativeEventFilter(const QByteArray &eventType, void *message, long *result)
{
    Q_UNUSED(result)
    quint32 nativeKey = 0;
    quint32 nativeFlags = 0;
    if (NativeHotkeys::instance()->readPress(eventType, message, &nativeKey, &nativeFlags))
        dispatchHotkey(nativeKey, nativeFlags);
    // The event goes on through the toolkit's own processing.
    return false;
}

void QxtGlobalShortcutPrivate::dispatchHotkey(quint32 nativeKey, quint32 nativeFlags)
{
    QxtGlobalShortcut *shortcut = shortcutTable.value(Combination(nativeKey, nativeFlags));
    if (shortcut && shortcut->isEnabled())
        emit shortcut->activated();
}

quint32 QxtGlobalShortcutPrivate::toNativeKeyCode(Qt::Key key)
{
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return quint32(key);
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return quint32(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 0x70 + quint32(key - Qt::Key_F1);

    switch (key) {
    case Qt::Key_Space: return 0x20;         // VK_SPACE
    case Qt::Key_Asterisk: return 0x6A;      // VK_MULTIPLY
    case Qt::Key_Plus: return 0x6B;          // VK_ADD
    case Qt::Key_Comma: return 0x6C;         // VK_SEPARATOR
    case Qt::Key_Minus: return 0x6D;         // VK_SUBTRACT
    case Qt::Key_Slash: return 0x6F;         // VK_DIVIDE
    case Qt::Key_Escape: return 0x1B;        // VK_ESCAPE
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 0x09;       // VK_TAB
    case Qt::Key_Backspace: return 0x08;     // VK_BACK
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;         // VK_RETURN
    case Qt::Key_Insert: return 0x2D;        // VK_INSERT
    case Qt::Key_Delete: return 0x2E;        // VK_DELETE
    case Qt::Key_Pause: return 0x13;         // VK_PAUSE
    case Qt::Key_Print: return 0x2A;         // VK_PRINT
    case Qt::Key_Clear: return 0x0C;         // VK_CLEAR
    case Qt::Key_Home: return 0x24;          // VK_HOME
    case Qt::Key_End: return 0x23;           // VK_END
    case Qt::Key_Left: return 0x25;          // VK_LEFT
    case Qt::Key_Up: return 0x26;            // VK_UP
    case Qt::Key_Right: return 0x27;         // VK_RIGHT
    case Qt::Key_Down: return 0x28;          // VK_DOWN
    case Qt::Key_PageUp: return 0x21;        // VK_PRIOR
    case Qt::Key_PageDown: return 0x22;      // VK_NEXT
    case Qt::Key_VolumeDown: return 0xAE;    // VK_VOLUME_DOWN
    case Qt::Key_VolumeMute: return 0xAD;    // VK_VOLUME_MUTE
    case Qt::Key_VolumeUp: return 0xAF;      // VK_VOLUME_UP
    case Qt::Key_MediaPlay: return 0xB3;     // VK_MEDIA_PLAY_PAUSE
    case Qt::Key_MediaStop: return 0xB2;     // VK_MEDIA_STOP
    case Qt::Key_MediaPrevious: return 0xB1; // VK_MEDIA_PREV_TRACK
    case Qt::Key_MediaNext: return 0xB0;     // VK_MEDIA_NEXT_TRACK
    default: return 0;
    }
}

quint32 QxtGlobalShortcutPrivate::toNativeModifiers(Qt::KeyboardModifiers modifiers)
{
    quint32 flags = 0;
    if (modifiers & Qt::ShiftModifier)
        flags |= 0x0004; // MOD_SHIFT
    if (modifiers & Qt::ControlModifier)
        flags |= 0x0002; // MOD_CONTROL
    if (modifiers & Qt::AltModifier)
        flags |= 0x0001; // MOD_ALT
    if (modifiers & Qt::MetaModifier)
        flags |= 0x0008; // MOD_WIN
    return flags;
}

bool QxtGlobalShortcutPrivate::nativeRegister(quint32 nativeKey, quint32 nativeFlags)
{
    return NativeHotkeys::instance()->registerHotkey(nativeKey, nativeFlags);
}

bool QxtGlobalShortcutPrivate::nativeUnregister(quint32 nativeKey, quint32 nativeFlags)
{
    return NativeHotkeys::instance()->unregisterHotkey(nativeKey, nativeFlags);
}
