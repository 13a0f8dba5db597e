/*
 * Reads a desktop entry line by line into a hash, passing each stored value through unescape().
 * escape() turns text back into single-line form and is not used by the reader. No state is kept
 * between calls.
 */
#include "system/KeyFile.h"

#include <QFile>
#include <QStringList>

QHash<QString, QString> KeyFile::desktopEntryGroup(const QString &path)
{
    QHash<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return keys;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    bool inGroup = false;
    for (const QString &raw : lines) {
        // Trimming also drops the "\r" of files with CRLF line ends.
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Only the first group describes the entry; later ones are actions.
            if (inGroup)
                break;
            // Another group ahead of the wanted one leaves this false, so its keys are skipped and
            // the scan goes on.
            inGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        // Zero means an empty key, -1 no "=" at all.
        if (!inGroup || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // Trimming comes before unescaping, so a blank written as "\s" at either end survives.
        if (!keys.contains(key))
            keys.insert(key, unescape(line.mid(equals + 1).trimmed()));
    }
    return keys;
}

QString KeyFile::unescape(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A lone backslash at the very end has no partner and is kept.
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        // Consumes both characters, so "\\n" gives a backslash and an "n", not a line break.
        const QChar next = value.at(++i);
        switch (next.unicode()) {
        case 's': out += QLatin1Char(' '); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case '\\': out += QLatin1Char('\\'); break;
        default:
            out += c;
            out += next;
            break;
        }
    }
    return out;
}

QString KeyFile::escape(const QString &value)
{
    QString out;
    out.reserve(value.size() + 8);
    // A single pass over the input never escapes the backslashes it has just added.
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += c;
        }
    }
    return out;
}
