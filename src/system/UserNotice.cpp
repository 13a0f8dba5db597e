/*
 * Queues messages while nothing is connected to posted and empties the queue into the first
 * receiver that connects; from then on post emits directly.
 */
#include "system/UserNotice.h"

#include "system/Log.h"

#include <QMetaMethod>
#include <QTimer>

#include <utility>

UserNotice *UserNotice::instance()
{
    static UserNotice notice;
    return &notice;
}

void UserNotice::post(const QString &title, const QString &text)
{
    LOG_INFO("%s: %s", qUtf8Printable(title), qUtf8Printable(text));
    UserNotice *notice = instance();
    if (!notice->isSignalConnected(QMetaMethod::fromSignal(&UserNotice::posted))) {
        notice->waiting.append(qMakePair(title, text));
        return;
    }
    emit notice->posted(title, text);
}

void UserNotice::connectNotify(const QMetaMethod &signal)
{
    // After the connect has returned, so that the new receiver gets them.
    if (signal == QMetaMethod::fromSignal(&UserNotice::posted) && !waiting.isEmpty())
        QTimer::singleShot(0, this, &UserNotice::handOver);
}

void UserNotice::handOver()
{
    // The queue is emptied before the loop, so two connects that each scheduled a handOver deliver
    // a message once: the second call finds nothing.
    const QVector<QPair<QString, QString>> messages = std::exchange(waiting, {});
    for (const auto &message : messages)
        emit posted(message.first, message.second);
}
