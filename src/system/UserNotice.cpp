#include "system/UserNotice.h"

#include "system/Log.h"

UserNotice *UserNotice::instance()
{
    static UserNotice notice;
    return &notice;
}

void UserNotice::post(const QString &title, const QString &text)
{
    LOG_INFO("%s: %s", qUtf8Printable(title), qUtf8Printable(text));
    emit instance()->posted(title, text);
}
