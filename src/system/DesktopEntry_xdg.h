#pragma once

#include <QString>
#include <QStringList>

// A freedesktop.org desktop entry (a ".desktop" file): the application it
// starts, or the address it opens. The Exec line is split into a program and
// its arguments by the entry format's own quoting rules; no shell ever sees it.
class DesktopEntry
{
public:
    // Reads the "Desktop Entry" group of a file. An unreadable file gives an
    // entry without a type, which launches nothing.
    static DesktopEntry fromFile(const QString &filePath);

    // The file of a desktop file ID such as "vendor-app.desktop" in the
    // applications folders of the XDG data directories; empty when none.
    static QString locate(const QString &desktopFileId);

    // A string value with its escapes (\s \n \t \r \\) resolved.
    static QString unescapeValue(const QString &value);
    // An unescaped Exec value split into arguments: blanks separate them,
    // double quotes enclose one, and inside quotes a backslash takes the next
    // '"', '`', '$' or '\' literally. *ok is false for an unterminated quote.
    static QStringList splitExec(const QString &exec, bool *ok = nullptr);

    // The program and its arguments for opening these files: field codes
    // expanded (%f %u one file, %F %U all, %i the icon, %c the name, %k the
    // entry's own file, %% a percent sign, the rest dropped). Files are
    // appended when the line names none. A value put inside a quoted
    // argument that holds more than its code ("sh -c \"cat %f\"") is quoted
    // for a POSIX shell, as GLib does, so a file name is never run as shell
    // code. Empty when there is nothing to run.
    QStringList command(const QStringList &files = {}) const;

    // Whether the entry may run: it lies in (or below) the applications
    // folder of one of the XDG data directories, where the system and the
    // user install applications, or it carries the execute bit, as the
    // trusted launcher rule of file managers asks of entries elsewhere.
    static bool isTrusted(const QString &filePath);

    // Starts the application (files given as its arguments; in a terminal
    // emulator when the entry asks for one) or opens the link's address.
    // False when the entry describes neither or the program cannot start;
    // true, after telling the user, when it needs a terminal and none exists.
    bool launch(const QStringList &files = {}) const;

    QString filePath;
    QString type;
    QString name;
    QString icon;
    QString exec;
    QString workingDirectory;
    QString url;
    // The class its windows carry (WM_CLASS), where the entry names it.
    QString startupWMClass;
    bool terminal = false;
};
