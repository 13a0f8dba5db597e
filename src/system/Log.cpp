#include "system/Log.h"

#include <QMessageLogger>
#include <QPair>
#include <QVector>

#include <utility>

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

namespace {

bool reordersOrBreaksText(char16_t c)
{
    return c == 0x061C                     // Arabic letter mark
           || c == 0x200E || c == 0x200F   // left-to-right and right-to-left marks
           || (c >= 0x202A && c <= 0x202E) // embeddings and overrides
           || (c >= 0x2066 && c <= 0x2069) // isolates
           || c == 0x2028 || c == 0x2029;  // line and paragraph separators
}

QString escapeControls(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (ch.category() != QChar::Other_Control && !reordersOrBreaksText(c)) {
            out += ch;
            continue;
        }
        switch (c) {
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (c < 0x80)
                out += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
            else
                out += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
        }
    }
    return out;
}

} // namespace

namespace {

struct HeldLines {
    int depth = 0;
    QVector<QPair<Log::Level, QString>> lines;
};

HeldLines &heldLines()
{
    thread_local HeldLines held;
    return held;
}

} // namespace

Log::Held::Held()
{
    ++heldLines().depth;
}

Log::Held::~Held()
{
    HeldLines &held = heldLines();
    if (--held.depth > 0)
        return;
    const QVector<QPair<Level, QString>> lines = std::move(held.lines);
    held.lines.clear();
    for (const auto &line : lines)
        writeNow(line.first, line.second);
}

void Log::write(Level level, const QString &line)
{
    HeldLines &held = heldLines();
    if (held.depth > 0) {
        held.lines.append(qMakePair(level, line));
        return;
    }
    writeNow(level, line);
}

void Log::writeNow(Level level, const QString &line)
{
    // The header and the frame of the format stay as they are: its own line
    // feed and tab separate the header from the message.
    static const QLatin1String opening("\n\t\"");
    QString text;
    const int start = line.indexOf(opening);
    if (start >= 0 && line.endsWith(QLatin1Char('"')) && line.size() > start + opening.size()) {
        const int body = start + opening.size();
        text = line.left(body) + escapeControls(line.mid(body, line.size() - body - 1))
               + QLatin1Char('"');
    } else {
        text = escapeControls(line);
    }

    // INFO lines go out as UTF-8, WARNING and ERROR lines in the local 8-bit code page.
    const QMessageLogger logger(nullptr, 0, nullptr, "default");
    switch (level) {
    case Level::Info:
        logger.info("%s", text.toUtf8().constData());
        break;
    case Level::Warning:
        logger.warning("%s", text.toLocal8Bit().constData());
        break;
    case Level::Error:
        logger.critical("%s", text.toLocal8Bit().constData());
        break;
    }
}
