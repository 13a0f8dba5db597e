#pragma once

#include "hotkeys/QxtGlobalShortcut.h"
#include "hotkeys/QxtPrivate.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QPair>
#include <QPointer>

class QTimer;

// The private part of a QxtGlobalShortcut, and the bookkeeping that all of
// them share: which object owns which registered combination.
class QxtGlobalShortcutPrivate : public QxtPrivate<QxtGlobalShortcut>,
                                 public QAbstractNativeEventFilter
{
public:
    // (native key, native flags): a virtual-key code and MOD_* flags.
    using Combination = QPair<quint32, quint32>;

    QxtGlobalShortcutPrivate();
    ~QxtGlobalShortcutPrivate() override;

    bool enabled = true;
    // What shortcut() reports: the key of the last sequence and the modifiers
    // of the last call of either form.
    qint32 qtKey = 0;
    // Not 0 while the combination came from the native-key form.
    quint32 nativeKeyCode = 0;
    Qt::KeyboardModifiers keyModifiers;

    // The one combination this object asked the system for, whichever form
    // computed it, accepted or refused; every release gives back this one.
    Combination combination;
    bool hasCombination = false;

    bool applySequence(const QKeySequence &shortcut);
    bool applyNativeKey(const QKeySequence &shortcut, quint32 nativeKey);
    // Both give back the one combination; they differ in what they report
    // and in what shortcut() shows afterwards.
    bool releaseSequence();
    void releaseNativeKey();

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;

    static QHash<Combination, QxtGlobalShortcut *> shortcutTable;
    // Private parts alive; the native event filter is installed while above 0.
    static int filterUsers;
    // The part whose filter is installed, and the others that can take over
    // when it goes: a filter removes itself from the dispatcher as it dies.
    static QxtGlobalShortcutPrivate *installedFilter;
    static QList<QxtGlobalShortcutPrivate *> liveParts;

    static void dispatchHotkey(quint32 nativeKey, quint32 nativeFlags);
    static quint32 toNativeKeyCode(Qt::Key key);
    static quint32 toNativeModifiers(Qt::KeyboardModifiers modifiers);
    static bool nativeRegister(quint32 nativeKey, quint32 nativeFlags);
    static bool nativeUnregister(quint32 nativeKey, quint32 nativeFlags);

    // Refused combinations that another program held, asked for again until
    // they are let go. X11 says nothing when a grab goes, Windows nothing
    // when a hotkey is unregistered: the only way to learn is to ask, less
    // and less often, so that a waiting hotkey costs next to nothing.
    static QList<QxtGlobalShortcutPrivate *> waitingParts;
    static QPointer<QTimer> retryTimer;
    static int retryDelay;
    static constexpr int firstRetryDelay = 250;
    static constexpr int longestRetryDelay = 8000;
    static void retryWaiting();

private:
    bool registerCombination(const Combination &wanted);
    bool releaseCombination();
    void waitForRelease();
    void stopWaiting();

    Q_DISABLE_COPY(QxtGlobalShortcutPrivate)
};
