#include "system/Log.h"

#include <QMessageLogger>

QString Log::functionName(const char *prettyFunction)
{
    QString text = QString::fromLatin1(prettyFunction);
    // Cut the parameter list of the outermost named function; lambdas inside a
    // function keep the enclosing function's name.
    const int paren = text.indexOf(QLatin1Char('('));
    if (paren >= 0)
        text.truncate(paren);
    const int space = text.lastIndexOf(QLatin1Char(' '));
    if (space >= 0)
        text = text.mid(space + 1);
    // Pointer and reference return types stick to the name: "QString &Klass::fn".
    while (text.startsWith(QLatin1Char('*')) || text.startsWith(QLatin1Char('&')))
        text.remove(0, 1);
    return text;
}

void Log::write(Level level, const QString &line)
{
    // INFO lines go out as UTF-8, ERROR lines in the local 8-bit code page.
    const QByteArray bytes = level == Level::Info ? line.toUtf8() : line.toLocal8Bit();
    QMessageLogger(nullptr, 0, nullptr, "default").debug("%s", bytes.constData());
}
