#pragma once

#include <QObject>
#include <QString>
#include <QVector>

// Messages the user should see once, without a dialog: the window shows them
// as a tray message. Anything that finds such a thing posts it here.
class UserNotice : public QObject
{
    Q_OBJECT

public:
    static UserNotice *instance();

    // Logs the message and hands it to whoever shows it (the tray icon). One
    // posted before anyone shows messages (at start-up, before the window
    // exists) is handed over once someone does.
    static void post(const QString &title, const QString &text);

Q_SIGNALS:
    void posted(const QString &title, const QString &text);

protected:
    void connectNotify(const QMetaMethod &signal) override;

private:
    UserNotice() = default;
    void handOver();

    QVector<QPair<QString, QString>> waiting;
};
