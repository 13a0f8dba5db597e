#pragma once

#include "hotkeys/NativeHotkeys.h"
#include "hotkeys/PortalShortcut.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <functional>

class QDBusMessage;
class QDBusServiceWatcher;

// Global hotkeys through the desktop's portal, org.freedesktop.portal.
// GlobalShortcuts: one session per run, every registered combination one
// shortcut of it. The desktop grabs the keys and the portal sends Activated;
// a press then reaches the service exactly as a native one does.
//
// Nothing here waits on the bus: registrations are collected during one turn
// of the event loop and sent together, and the answers come back later. The
// portal does not say whether a trigger is taken by someone else, so a
// registration is accepted as soon as it is asked for; what the desktop
// reports back is kept for reportedTrigger().
class PortalHotkeys : public QObject, public NativeHotkeys
{
    Q_OBJECT

public:
    // The session's token: the desktop stores the user's triggers under it.
    static const QString defaultSessionToken;

    // `desktop` is XDG_CURRENT_DESKTOP: it decides how keypad keys are spelt.
    explicit PortalHotkeys(const QString &desktop, const QString &sessionToken = defaultSessionToken,
                           QObject *parent = nullptr);
    ~PortalHotkeys() override;

    bool registerHotkey(quint32 nativeKey, quint32 nativeFlags) override;
    bool unregisterHotkey(quint32 nativeKey, quint32 nativeFlags) override;
    // Presses come over the bus, never as native events.
    bool readPress(const QByteArray &eventType, void *message, quint32 *nativeKey, quint32 *nativeFlags) override;
    QString reportedTrigger(quint32 nativeKey) const override;
    bool confirmsRegistrations() const override { return false; }

    // Requests sent to the portal so far.
    int requestCount() const { return requestsSent; }

    // Asks, without waiting, which version of the interface the session's
    // portal offers; `answer` gets 0 when it offers none.
    static void askVersion(QObject *context, const std::function<void(uint)> &answer);

Q_SIGNALS:
    // The portal would not give us a session, even on a new connection.
    void unavailable();

private Q_SLOTS:
    void onResponse(const QDBusMessage &message);
    void onActivated(const QDBusMessage &message);
    void onShortcutsChanged(const QDBusMessage &message);
    void onSessionClosed(const QDBusMessage &message);
    void onPortalOwnerChanged(const QString &service, const QString &oldOwner, const QString &newOwner);

private:
    using Combination = QPair<quint32, quint32>;
    using ShortcutList = QList<QPair<QString, QVariantMap>>;
    using Answer = std::function<void(uint code, const QVariantMap &results)>;
    enum class State { Idle, Creating, Binding, Ready, Closing, Failed };

    void scheduleFlush();
    void flush();
    void startSession();
    void bind();
    void recreateSession();
    void reconnect();
    void openConnection();
    void forgetSession();
    void fail(const QString &reason);
    // Calls a method that answers through a Request object; `options` gets
    // the request's token and goes last.
    void request(const QString &method, const QList<QVariant> &arguments, QVariantMap options,
                 const Answer &answer);
    ShortcutList currentList() const;
    void noteReported(const QVariant &shortcuts);
    static ShortcutList shortcutsFrom(const QVariant &value);
    QString pathPrefix() const;

    QString desktop;
    QString sessionToken;
    QMap<Combination, PortalShortcut> held;
    QHash<QString, QString> reported; // id -> the trigger the desktop reports

    QString busName;
    // Connections this object has opened: answers to an earlier one are stale.
    int connections = 0;
    QDBusServiceWatcher *watcher = nullptr;
    State state = State::Idle;
    QString sessionHandle;
    // The ids the current session was created with.
    QSet<QString> createdIds;
    bool dirty = false;
    bool flushQueued = false;
    bool freshConnectionTried = false;
    int requestsSent = 0;
    // Pending Response subscriptions by request object path.
    QHash<QString, Answer> pending;
};
