#pragma once

#include <QHash>
#include <QString>

// The freedesktop.org key file format of ".desktop" entries: reading the
// "[Desktop Entry]" group and the escapes of its string values.
class KeyFile
{
public:
    // The keys of the file's "[Desktop Entry]" group with their values
    // unescaped; the first occurrence of a key counts. Empty when the file
    // cannot be read or has no such group.
    static QHash<QString, QString> desktopEntryGroup(const QString &path);

    // A string value with its escapes (\s \n \t \r \\) resolved; any other
    // backslash stays, for the Exec quoting rules that come after.
    static QString unescape(const QString &value);
    // Backslashes and line breaks, tabs and returns escaped for writing.
    static QString escape(const QString &value);
};
