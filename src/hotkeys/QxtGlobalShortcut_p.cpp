#include "hotkeys/QxtGlobalShortcut_p.h"

#include "hotkeys/EarlyHotkeys.h"
#include "hotkeys/KeyCombination.h"
#include "hotkeys/HotkeyAnswers.h"
#include "hotkeys/KeyCodes.h"
#include "hotkeys/NativeHotkeys.h"
#include "system/Log.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>
#include <QtGlobal>

QHash<QxtGlobalShortcutPrivate::Combination, QxtGlobalShortcut *> QxtGlobalShortcutPrivate::shortcutTable;
int QxtGlobalShortcutPrivate::filterUsers = 0;
QxtGlobalShortcutPrivate *QxtGlobalShortcutPrivate::installedFilter = nullptr;
QList<QxtGlobalShortcutPrivate *> QxtGlobalShortcutPrivate::liveParts;
QList<QxtGlobalShortcutPrivate *> QxtGlobalShortcutPrivate::waitingParts;
QPointer<QTimer> QxtGlobalShortcutPrivate::retryTimer;
int QxtGlobalShortcutPrivate::retryDelay = QxtGlobalShortcutPrivate::firstRetryDelay;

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
        NativeHotkeys::setPressHandler(&QxtGlobalShortcutPrivate::dispatchHotkey);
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
    stopWaiting();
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
    nativeKeyCode = 0;
    // A key outside the mapping is not refused here: the system is asked for
    // key 0 and answers.
    if (registerCombination(Combination(toNativeKeyCode(Qt::Key(qtKey)), toNativeModifiers(keyModifiers))))
        return true;
    qWarning("QxtGlobalShortcut failed to register: \"%s\"", portableText(qtKey, keyModifiers).constData());
    return false;
}

bool QxtGlobalShortcutPrivate::applyNativeKey(const QKeySequence &shortcut, quint32 nativeKey)
{
    if (nativeKey == 0)
        return false;
    // Of the sequence only the modifiers count; shortcut() keeps the key of
    // an earlier sequence.
    qint32 ignoredKey = 0;
    splitSequence(shortcut, &ignoredKey, &keyModifiers);
    nativeKeyCode = nativeKey;
    if (registerCombination(Combination(nativeKey, toNativeModifiers(keyModifiers))))
        return true;
    qWarning("QxtGlobalShortcut failed to register 1");
    return false;
}

bool QxtGlobalShortcutPrivate::registerCombination(const Combination &wanted)
{
    combination = wanted;
    hasCombination = true;
    if (!nativeRegister(wanted.first, wanted.second)) {
        // One of our own objects holding it is no other program.
        if (!shortcutTable.contains(wanted) && NativeHotkeys::instance()->heldElsewhere(wanted.first, wanted.second))
            waitForRelease();
        return false;
    }
    shortcutTable.insert(wanted, &pub());
    return true;
}

void QxtGlobalShortcutPrivate::waitForRelease()
{
    if (!waitingParts.contains(this))
        waitingParts.append(this);
    if (!retryTimer) {
        retryTimer = new QTimer(QCoreApplication::instance());
        retryTimer->setSingleShot(true);
        QObject::connect(retryTimer, &QTimer::timeout, &QxtGlobalShortcutPrivate::retryWaiting);
    }
    // A new refusal is asked about soon again: the other program may be
    // about to go (a copy of ourselves that is quitting, say).
    retryDelay = firstRetryDelay;
    retryTimer->start(retryDelay);
}

void QxtGlobalShortcutPrivate::stopWaiting()
{
    waitingParts.removeOne(this);
    if (waitingParts.isEmpty() && retryTimer)
        retryTimer->stop();
}

void QxtGlobalShortcutPrivate::retryWaiting()
{
    // A slot of the signal below may change what waits.
    const QList<QxtGlobalShortcutPrivate *> asking = waitingParts;
    for (QxtGlobalShortcutPrivate *part : asking) {
        if (!waitingParts.contains(part) || shortcutTable.contains(part->combination))
            continue;
        const Combination wanted = part->combination;
        if (!nativeRegister(wanted.first, wanted.second))
            continue;
        waitingParts.removeOne(part);
        shortcutTable.insert(wanted, &part->pub());
        LOG_INFO("hotkey 0x%x with flags 0x%x was let go by the program that held it: registered now", wanted.first,
                 wanted.second);
        emit HotkeyAnswers::instance()->registeredAfterRefusal(&part->pub());
    }
    if (waitingParts.isEmpty() || !retryTimer)
        return;
    retryDelay = qMin(retryDelay * 2, int(longestRetryDelay));
    retryTimer->start(retryDelay);
}

bool QxtGlobalShortcutPrivate::releaseCombination()
{
    stopWaiting();
    if (!hasCombination)
        return false;
    hasCombination = false;
    // A refused combination belongs to someone else: it is neither given
    // back nor taken out of the table.
    if (shortcutTable.value(combination) != &pub())
        return false;
    // Whatever the system answers, this object no longer stands for it.
    shortcutTable.remove(combination);
    return nativeUnregister(combination.first, combination.second);
}

bool QxtGlobalShortcutPrivate::releaseSequence()
{
    const bool asked = hasCombination;
    const bool released = releaseCombination();
    if (asked && !released && qtKey != 0)
        qWarning("QxtGlobalShortcut failed to unregister: \"%s\"", portableText(qtKey, keyModifiers).constData());
    qtKey = 0;
    keyModifiers = Qt::NoModifier;
    return released;
}

void QxtGlobalShortcutPrivate::releaseNativeKey()
{
    releaseCombination();
    // After a refused sequence (the window's keypad toggle) shortcut() goes
    // on showing that sequence; only a native key clears what it showed.
    if (nativeKeyCode != 0) {
        qtKey = 0;
        keyModifiers = Qt::NoModifier;
        nativeKeyCode = 0;
    }
}

bool QxtGlobalShortcutPrivate::nativeEventFilter(const QByteArray &eventType, void *message, long *)
{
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
    return KeyCombination::nativeKey(key);
}

quint32 QxtGlobalShortcutPrivate::toNativeModifiers(Qt::KeyboardModifiers modifiers)
{
    return KeyCombination::nativeFlags(modifiers);
}

bool QxtGlobalShortcutPrivate::nativeRegister(quint32 nativeKey, quint32 nativeFlags)
{
    // Held since the start for the key that registers it now.
    EarlyHotkeys::instance()->handOver(nativeKey, nativeFlags);
    return NativeHotkeys::instance()->registerHotkey(nativeKey, nativeFlags);
}

bool QxtGlobalShortcutPrivate::nativeUnregister(quint32 nativeKey, quint32 nativeFlags)
{
    return NativeHotkeys::instance()->unregisterHotkey(nativeKey, nativeFlags);
}
