#include "hotkeys/PortalHotkeys_xdg.h"

#include "system/Log.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QStringList>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// The Response code of a request that never got as far as the portal.
constexpr uint requestNotSent = 2;

// Connection names and request tokens are the process's: named connections
// are shared within it, and request objects are named after the connection.
int connectionsOpened = 0;
int requestsMade = 0;

void registerTypes()
{
    static const bool registered = [] {
        qDBusRegisterMetaType<QPair<QString, QVariantMap>>();
        qDBusRegisterMetaType<QList<QPair<QString, QVariantMap>>>();
        return true;
    }();
    Q_UNUSED(registered)
}

// A session handle arrives as an object path or, from some portals, a string.
QString pathText(const QVariant &value)
{
    if (value.userType() == qMetaTypeId<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

} // namespace

const QString PortalHotkeys::defaultSessionToken = QStringLiteral("pellora");

PortalHotkeys::PortalHotkeys(const QString &desktop, const QString &sessionToken, QObject *parent)
    : QObject(parent), desktop(desktop), sessionToken(sessionToken)
{
    registerTypes();
    watcher = new QDBusServiceWatcher(this);
    watcher->addWatchedService(portalService);
    watcher->setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this, &PortalHotkeys::onPortalOwnerChanged);
    openConnection();
}

PortalHotkeys::~PortalHotkeys()
{
    // The portal closes the sessions of a client that leaves the bus.
    if (!busName.isEmpty())
        QDBusConnection::disconnectFromBus(busName);
}

bool PortalHotkeys::registerHotkey(quint32 nativeKey, quint32 nativeFlags)
{
    const Combination combination(nativeKey, nativeFlags);
    if (held.contains(combination))
        return false;
    const PortalShortcut shortcut = PortalShortcut::forHotkey(nativeKey, nativeFlags, desktop);
    if (shortcut.id.isEmpty())
        return false;
    held.insert(combination, shortcut);
    // Whatever the desktop said about this id before, it says again once it
    // has the shortcut; until then nothing is known.
    reported.remove(shortcut.id);
    dirty = true;
    scheduleFlush();
    return true;
}

bool PortalHotkeys::unregisterHotkey(quint32 nativeKey, quint32 nativeFlags)
{
    const auto it = held.find(Combination(nativeKey, nativeFlags));
    if (it == held.end())
        return false;
    reported.remove(it.value().id);
    held.erase(it);
    dirty = true;
    scheduleFlush();
    return true;
}

bool PortalHotkeys::readPress(const QByteArray &, void *, quint32 *, quint32 *)
{
    return false;
}

QString PortalHotkeys::reportedTrigger(quint32 nativeKey) const
{
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        if (it.key().first == nativeKey)
            return reported.value(it.value().id);
    }
    return QString();
}

void PortalHotkeys::askVersion(QObject *context, const std::function<void(uint)> &answer)
{
    QDBusMessage get = QDBusMessage::createMethodCall(portalService, portalPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << shortcutsInterface << QStringLiteral("version");
    auto *call = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(get), context);
    QObject::connect(call, &QDBusPendingCallWatcher::finished, context, [answer](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        answer(reply.isError() ? 0 : reply.value().variant().toUInt());
    });
}

// ---- the session --------------------------------------------------------------

void PortalHotkeys::scheduleFlush()
{
    // Everything registered during this turn of the event loop goes together.
    if (flushQueued)
        return;
    flushQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            flushQueued = false;
            flush();
        },
        Qt::QueuedConnection);
}

void PortalHotkeys::flush()
{
    switch (state) {
    case State::Idle:
        startSession();
        break;
    case State::Ready:
        if (dirty)
            bind();
        break;
    case State::Creating:
    case State::Binding:
    case State::Closing:
        // The answer to the request on its way looks at what changed since.
        break;
    case State::Failed:
        // Waits for the portal to come back.
        break;
    }
}

PortalHotkeys::ShortcutList PortalHotkeys::currentList() const
{
    ShortcutList list;
    for (const PortalShortcut &shortcut : held) {
        list.append({shortcut.id,
                     QVariantMap{{QStringLiteral("description"), shortcut.description},
                                 {QStringLiteral("preferred_trigger"), shortcut.trigger}}});
    }
    return list;
}

void PortalHotkeys::startSession()
{
    if (busName.isEmpty()) {
        // No bus, no portal: as good as a refusal.
        state = State::Failed;
        emit unavailable();
        return;
    }
    state = State::Creating;
    dirty = false;
    const ShortcutList list = currentList();
    createdIds.clear();
    for (const auto &shortcut : list)
        createdIds.insert(shortcut.first);
    // Some backends (KDE's, Plasma 5.27) register only the shortcuts named
    // here, not those of BindShortcuts: they go in both.
    QVariantMap options{{QStringLiteral("session_handle_token"), sessionToken},
                        {QStringLiteral("shortcuts"), QVariant::fromValue(list)}};
    request(QStringLiteral("CreateSession"), {}, options,
            [this](uint code, const QVariantMap &results) {
                const QString handle = pathText(results.value(QStringLiteral("session_handle")));
                if (code != 0 || handle.isEmpty()) {
                    // A session left behind by a portal that restarted keeps
                    // our handle: a new connection has another one.
                    if (!freshConnectionTried) {
                        freshConnectionTried = true;
                        LOG_INFO("desktop portal refused the hotkey session (%u); trying once more", code);
                        reconnect();
                        return;
                    }
                    fail(QStringLiteral("the desktop portal refused the hotkey session (%1)").arg(code));
                    emit unavailable();
                    return;
                }
                freshConnectionTried = false;
                sessionHandle = handle;
                QDBusConnection(busName).connect(portalService, sessionHandle, sessionInterface,
                                                 QStringLiteral("Closed"), this,
                                                 SLOT(onSessionClosed(QDBusMessage)));
                // An answer about a list that has changed since says nothing
                // about a shortcut asked for again: the next answer will.
                if (!dirty)
                    noteReported(results.value(QStringLiteral("shortcuts")));
                bind();
            });
}

void PortalHotkeys::bind()
{
    state = State::Binding;
    dirty = false;
    const ShortcutList list = currentList();
    QSet<QString> asked;
    for (const auto &shortcut : list)
        asked.insert(shortcut.first);
    request(QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(sessionHandle)), QVariant::fromValue(list), QString()}, {},
            [this, asked](uint code, const QVariantMap &results) {
                const QVariant shortcuts = results.value(QStringLiteral("shortcuts"));
                QSet<QString> bound;
                if (code == 0) {
                    for (const auto &shortcut : shortcutsFrom(shortcuts))
                        bound.insert(shortcut.first);
                }
                // A backend that keeps the shortcuts its session was created
                // with (KDE's, Plasma 5.27) answers with those: a new session
                // carries the new list. Once the session was created with
                // this very list, another one would change nothing.
                if (bound != asked && code != 1 && asked != createdIds) {
                    recreateSession();
                    return;
                }
                state = State::Ready;
                if (code == 0 && !dirty)
                    noteReported(shortcuts);
                const QSet<QString> missing = asked - bound;
                if (code == 1) {
                    LOG_INFO("the hotkeys were not confirmed on the desktop");
                } else if (!missing.isEmpty()) {
                    QStringList ids = missing.values();
                    ids.sort();
                    LOG_ERROR("the desktop portal did not take the hotkeys: %s",
                              qUtf8Printable(ids.join(QStringLiteral(", "))));
                } else {
                    QStringList taken;
                    for (const QString &id : asked)
                        taken << id + QLatin1Char('=') + reported.value(id);
                    taken.sort();
                    LOG_INFO("desktop portal hotkeys: %s", qUtf8Printable(taken.join(QStringLiteral(", "))));
                }
                if (dirty)
                    scheduleFlush();
            });
}

void PortalHotkeys::recreateSession()
{
    state = State::Closing;
    QDBusConnection bus(busName);
    // Our own Close: no need to hear about it.
    bus.disconnect(portalService, sessionHandle, sessionInterface, QStringLiteral("Closed"), this,
                   SLOT(onSessionClosed(QDBusMessage)));
    const QDBusMessage close =
        QDBusMessage::createMethodCall(portalService, sessionHandle, sessionInterface, QStringLiteral("Close"));
    ++requestsSent;
    auto *call = new QDBusPendingCallWatcher(bus.asyncCall(close), this);
    const int generation = connections;
    // The same handle comes back only once the old session is gone.
    connect(call, &QDBusPendingCallWatcher::finished, this, [this, generation](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        if (generation != connections)
            return;
        sessionHandle.clear();
        startSession();
    });
}

void PortalHotkeys::fail(const QString &reason)
{
    state = State::Failed;
    LOG_ERROR("%s", qUtf8Printable(reason));
}

// ---- connection ---------------------------------------------------------------

void PortalHotkeys::openConnection()
{
    if (!busName.isEmpty())
        QDBusConnection::disconnectFromBus(busName);
    busName.clear();
    ++connections;
    const QString name = QStringLiteral("pellora-portal-%1").arg(++connectionsOpened);
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    if (!bus.isConnected()) {
        QDBusConnection::disconnectFromBus(name);
        LOG_ERROR("no session bus: hotkeys through the desktop portal are not available");
        return;
    }
    busName = name;
    // The portal sends these to every client: the handler keeps our session's.
    bus.connect(portalService, portalPath, shortcutsInterface, QStringLiteral("Activated"), this,
                SLOT(onActivated(QDBusMessage)));
    bus.connect(portalService, portalPath, shortcutsInterface, QStringLiteral("ShortcutsChanged"), this,
                SLOT(onShortcutsChanged(QDBusMessage)));
    watcher->setConnection(bus);
}

void PortalHotkeys::forgetSession()
{
    sessionHandle.clear();
    pending.clear();
    createdIds.clear();
    // Nothing is bound until a new session says so.
    reported.clear();
}

void PortalHotkeys::reconnect()
{
    forgetSession();
    openConnection();
    state = State::Idle;
    if (!held.isEmpty())
        startSession();
}

void PortalHotkeys::onPortalOwnerChanged(const QString &, const QString &oldOwner, const QString &newOwner)
{
    if (!oldOwner.isEmpty()) {
        // The portal went away, and our session with it.
        LOG_INFO("desktop portal restarted: binding the hotkeys again");
        freshConnectionTried = false;
        reconnect();
    } else if (!newOwner.isEmpty() && state == State::Failed) {
        LOG_INFO("desktop portal is back: binding the hotkeys again");
        freshConnectionTried = false;
        reconnect();
    }
}

void PortalHotkeys::onSessionClosed(const QDBusMessage &message)
{
    if (sessionHandle.isEmpty() || message.path() != sessionHandle)
        return;
    LOG_INFO("the desktop closed the hotkey session: opening a new one");
    reconnect();
}

// ---- requests and signals -----------------------------------------------------

QString PortalHotkeys::pathPrefix() const
{
    // Request objects are named after our unique name: ":1.42" -> "1_42".
    QString sender = QDBusConnection(busName).baseService();
    sender.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
    return portalPath + QStringLiteral("/request/") + sender + QLatin1Char('/');
}

void PortalHotkeys::request(const QString &method, const QList<QVariant> &arguments, QVariantMap options,
                            const Answer &answer)
{
    QDBusConnection bus(busName);
    const QString token = QStringLiteral("pellora%1").arg(++requestsMade);
    options.insert(QStringLiteral("handle_token"), token);
    const QString path = pathPrefix() + token;
    // Subscribed before the call, so that no answer can come first.
    bus.connect(portalService, path, requestInterface, QStringLiteral("Response"), this,
                SLOT(onResponse(QDBusMessage)));
    pending.insert(path, answer);

    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, shortcutsInterface, method);
    call.setArguments(QList<QVariant>(arguments) << options);
    ++requestsSent;
    auto *watch = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    const int generation = connections;
    connect(watch, &QDBusPendingCallWatcher::finished, this,
            [this, method, path, generation](QDBusPendingCallWatcher *watch) {
                watch->deleteLater();
                if (generation != connections)
                    return;
                const QDBusPendingReply<QDBusObjectPath> reply = *watch;
                if (!reply.isError())
                    return; // the answer comes as a Response
                const Answer answer = pending.take(path);
                QDBusConnection(busName).disconnect(portalService, path, requestInterface,
                                                    QStringLiteral("Response"), this,
                                                    SLOT(onResponse(QDBusMessage)));
                LOG_ERROR("desktop portal %s failed: %s", qUtf8Printable(method),
                          qUtf8Printable(reply.error().message()));
                if (answer)
                    answer(requestNotSent, QVariantMap());
            });
}

void PortalHotkeys::onResponse(const QDBusMessage &message)
{
    const QString path = message.path();
    QDBusConnection(busName).disconnect(portalService, path, requestInterface, QStringLiteral("Response"), this,
                                        SLOT(onResponse(QDBusMessage)));
    const Answer answer = pending.take(path);
    const QList<QVariant> arguments = message.arguments();
    if (!answer || arguments.size() < 2)
        return;
    answer(arguments.at(0).toUInt(), qdbus_cast<QVariantMap>(arguments.at(1)));
}

void PortalHotkeys::onActivated(const QDBusMessage &message)
{
    // Every client hears every session's presses: only ours count.
    const QList<QVariant> arguments = message.arguments();
    if (sessionHandle.isEmpty() || arguments.size() < 2 || pathText(arguments.at(0)) != sessionHandle)
        return;
    const QString id = arguments.at(1).toString();
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        if (it.value().id == id) {
            deliverPress(it.key().first, it.key().second);
            return;
        }
    }
}

void PortalHotkeys::onShortcutsChanged(const QDBusMessage &message)
{
    // The user gave a shortcut another trigger in the desktop's settings.
    const QList<QVariant> arguments = message.arguments();
    if (sessionHandle.isEmpty() || arguments.size() < 2 || pathText(arguments.at(0)) != sessionHandle)
        return;
    noteReported(arguments.at(1));
}

PortalHotkeys::ShortcutList PortalHotkeys::shortcutsFrom(const QVariant &value)
{
    ShortcutList list;
    if (value.userType() == qMetaTypeId<QDBusArgument>())
        value.value<QDBusArgument>() >> list;
    else if (value.canConvert<ShortcutList>())
        list = value.value<ShortcutList>();
    return list;
}

void PortalHotkeys::noteReported(const QVariant &shortcuts)
{
    for (const auto &shortcut : shortcutsFrom(shortcuts))
        reported.insert(shortcut.first, shortcut.second.value(QStringLiteral("trigger_description")).toString());
}
