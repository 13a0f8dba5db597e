#pragma once

#include <QObject>
#include <QString>

// Messages the user should see once, without a dialog: the window shows them
// as a tray message. Anything that finds such a thing posts it here.
class UserNotice : public QObject
{
    Q_OBJECT

public:
    static UserNotice *instance();

    // Logs the message and hands it to whoever shows it (the tray icon).
    static void post(const QString &title, const QString &text);

Q_SIGNALS:
    void posted(const QString &title, const QString &text);

private:
    UserNotice() = default;
};
