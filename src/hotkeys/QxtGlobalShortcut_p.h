#pragma once

#include "hotkeys/QxtGlobalShortcut.h"
#include "hotkeys/QxtPrivate.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QPair>

// The private part of a QxtGlobalShortcut, and the bookkeeping that all of
// them share: which object owns which registered combination.
class QxtGlobalShortcutPrivate : public QxtPrivate<QxtGlobalShortcut>,
                                 public QAbstractNativeEventFilter
{
public:
    QxtGlobalShortcutPrivate();
    ~QxtGlobalShortcutPrivate() override;

    bool enabled = true;
    qint32 qtKey = 0;
    quint32 nativeKeyCode = 0;
    Qt::KeyboardModifiers keyModifiers;

    bool applySequence(const QKeySequence &shortcut);
    bool applyNativeKey(const QKeySequence &shortcut, quint32 nativeKey);
    bool releaseSequence();
    void releaseNativeKey();
    // Everything this object holds, as it goes away.
    void releaseAll();

    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;

    // (native key, native flags): one owner per registered combination.
    using Combination = QPair<quint32, quint32>;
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

private:
    Q_DISABLE_COPY(QxtGlobalShortcutPrivate)
};
