/*
 * Speaks the GlobalShortcuts portal's D-Bus protocol directly, so that a test can hold a shortcut
 * beside the program under test. The constructor subscribes to Activated; createSession makes one
 * call and runs the event loop until onResponse has stored the outcome; from then on onActivated
 * compares each press's session handle with the stored one. Both slots need a running event loop,
 * so a caller has to wait with one after pressing a key. Nothing resets the stored outcome, so
 * each session needs an object of its own.
 */
#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QObject>
#include <QStringList>
#include <QTest>
#include <QVariantMap>

// Another client of the desktop portal, on a connection of its own: it
// creates its own session, with its own shortcuts, and notes the Activated
// signals of that session. The portal sends every session's signals to
// every client.
class PortalTestClient : public QObject
{
    Q_OBJECT

public:
    explicit PortalTestClient(const QString &name)
        : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name)), name(name)
    {
        // QtDBus can marshal the nested shortcuts list inside a QVariant only once its pair and
        // list types are registered.
        qDBusRegisterMetaType<QPair<QString, QVariantMap>>();
        qDBusRegisterMetaType<QList<QPair<QString, QVariantMap>>>();
        bus.connect(service(), portalPath(), QStringLiteral("org.freedesktop.portal.GlobalShortcuts"),
                    QStringLiteral("Activated"), this, SLOT(onActivated(QDBusMessage)));
    }
    ~PortalTestClient() override { QDBusConnection::disconnectFromBus(name); }

    // Creates a session under `token` with one shortcut; true once the
    // portal has answered that it holds it.
    bool createSession(const QString &token, const QString &id, const QString &trigger)
    {
        // The request's path holds the caller's unique bus name without its colon and with
        // underscores for dots: ":1.42" and token "abc" give ".../request/1_42/abc_request".
        // Subscribing to it before the call keeps a quick Response from being missed.
        QString sender = bus.baseService();
        sender.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString handleToken = token + QStringLiteral("_request");
        const QString requestPath = portalPath() + QStringLiteral("/request/") + sender + QLatin1Char('/') + handleToken;
        bus.connect(service(), requestPath, QStringLiteral("org.freedesktop.portal.Request"),
                    QStringLiteral("Response"), this, SLOT(onResponse(QDBusMessage)));
        const QList<QPair<QString, QVariantMap>> shortcuts{
            {id, QVariantMap{{QStringLiteral("description"), id}, {QStringLiteral("preferred_trigger"), trigger}}}};
        QDBusMessage call = QDBusMessage::createMethodCall(service(), portalPath(),
                                                           QStringLiteral("org.freedesktop.portal.GlobalShortcuts"),
                                                           QStringLiteral("CreateSession"));
        call << QVariantMap{{QStringLiteral("handle_token"), handleToken},
                            {QStringLiteral("session_handle_token"), token},
                            {QStringLiteral("shortcuts"), QVariant::fromValue(shortcuts)}};
        const QDBusMessage reply = bus.call(call);
        if (reply.type() == QDBusMessage::ErrorMessage) {
            qWarning("CreateSession: %s", qPrintable(reply.errorMessage()));
            return false;
        }
        // The call's reply only acknowledges the request; the result comes as a signal. Code 0 is
        // also the initial value, so success shows only by a non-empty session.
        if (!QTest::qWaitFor([this] { return !session.isEmpty() || responseCode != 0; }, 20000))
            return false;
        return responseCode == 0 && !session.isEmpty();
    }

    QString session;
    uint responseCode = 0;
    QStringList activated;
    // The session of the last press the portal announced, whoever's it is.
    QString lastPressedSession;

private Q_SLOTS:
    void onResponse(const QDBusMessage &message)
    {
        responseCode = message.arguments().value(0).toUInt();
        const QVariantMap results = qdbus_cast<QVariantMap>(message.arguments().value(1));
        const QVariant handle = results.value(QStringLiteral("session_handle"));
        // The handle may arrive as a string or as an object path, which toString() would turn into
        // an empty string.
        session = handle.userType() == qMetaTypeId<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path()
                                                                      : handle.toString();
    }
    void onActivated(const QDBusMessage &message)
    {
        const QVariant handle = message.arguments().value(0);
        const QString path = handle.userType() == qMetaTypeId<QDBusObjectPath>()
                                 ? handle.value<QDBusObjectPath>().path()
                                 : handle.toString();
        lastPressedSession = path;
        // Without the emptiness check, a signal lacking a handle would match while no session
        // exists.
        if (!session.isEmpty() && path == session)
            activated << message.arguments().value(1).toString();
    }

private:
    static QString service() { return QStringLiteral("org.freedesktop.portal.Desktop"); }
    static QString portalPath() { return QStringLiteral("/org/freedesktop/portal/desktop"); }

    QDBusConnection bus;
    QString name;
};
