#pragma once

#include "hotkeys/NativeHotkeys.h"

#include <QAbstractEventDispatcher>

#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

// Stands in for the operating system's hotkeys: records every call and, like
// the real systems, refuses a combination that is already held.
class RecordingHotkeys : public NativeHotkeys
{
public:
    // A press as the fake delivers it through the native event filter.
    struct Press {
        quint32 key;
        quint32 flags;
    };
    static QByteArray eventType() { return QByteArrayLiteral("pellora_test_press"); }

    // A press as the system reports it, through the dispatcher's native event
    // filters, as every hotkey press arrives. True when a filter took it.
    static bool press(quint32 key, quint32 flags)
    {
        Press p{key, flags};
        long result = 0x5a5a;
        const bool filtered = QAbstractEventDispatcher::instance()->filterNativeEvent(eventType(), &p, &result);
        return filtered || result != 0x5a5a;
    }

    RecordingHotkeys() { NativeHotkeys::setInstance(this); }
    ~RecordingHotkeys() override { NativeHotkeys::setInstance(nullptr); }

    bool registerHotkey(quint32 key, quint32 flags) override
    {
        const bool ok = !held.contains({key, flags}) && !refuseAll;
        calls << QStringLiteral("register %1 %2 %3").arg(key, 0, 16).arg(flags, 0, 16).arg(ok ? 1 : 0);
        if (ok)
            held.insert({key, flags});
        return ok;
    }
    bool unregisterHotkey(quint32 key, quint32 flags) override
    {
        const bool ok = held.remove({key, flags});
        calls << QStringLiteral("unregister %1 %2 %3").arg(key, 0, 16).arg(flags, 0, 16).arg(ok ? 1 : 0);
        return ok;
    }
    bool readPress(const QByteArray &type, void *message, quint32 *key, quint32 *flags) override
    {
        if (type != eventType())
            return false;
        const auto *press = static_cast<const Press *>(message);
        *key = press->key;
        *flags = press->flags;
        return true;
    }

    bool keypadNeedsNumLock() const override { return needsNumLock; }
    bool numLockOn() override { return numLock; }

    QSet<QPair<quint32, quint32>> held;
    QStringList calls;
    bool refuseAll = false;
    bool needsNumLock = false;
    bool numLock = true;
};
