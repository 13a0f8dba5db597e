/*
 * Resolves a MIME type to the desktop entry file of an installed application. entryFor reads the
 * association files into nested hashes (group, key, list of IDs) and walks them for the type and
 * its ancestors: first the defaults, then the added associations and the mimeinfo.cache files. The
 * first ID for which DesktopEntry::locate finds a file wins. Nothing is kept between calls, so
 * edited lists count at the next one.
 */
#include "system/DefaultApplication_xdg.h"

#include "system/DesktopEntry_xdg.h"

#include <QFile>
#include <QHash>
#include <QMimeDatabase>
#include <QSet>
#include <QStandardPaths>
#include <QStringList>

namespace {

using Group = QHash<QString, QStringList>;
using Groups = QHash<QString, Group>;

// The groups of a key file whose values are lists of desktop file IDs.
Groups readListFile(const QString &path)
{
    Groups groups;
    QFile file(path);
    // A missing or unreadable file yields no groups, so callers can name every possible place
    // without checking.
    if (!file.open(QIODevice::ReadOnly))
        return groups;
    QString group;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line.mid(1, line.size() - 2);
            continue;
        }
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // The first line for a key in a group wins; insert would otherwise replace it with a later
        // duplicate.
        if (groups[group].contains(key))
            continue;
        QStringList ids;
        // The value "a.desktop;b.desktop;" gives two IDs, as the empty piece after the last
        // semicolon is skipped.
        for (const QString &id : line.mid(equals + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            ids << id.trimmed();
        groups[group].insert(key, ids);
    }
    return groups;
}

// The association files in the order of precedence.
QList<Groups> associationFiles()
{
    QStringList desktops;
    // With "ubuntu:GNOME" each folder is searched for ubuntu-mimeapps.list, gnome-mimeapps.list
    // and mimeapps.list, in that order.
    for (const QString &desktop : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        desktops << desktop.toLower();
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)
                                + QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    const QStringList applicationFolders = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    QList<Groups> files;
    for (const QString &folder : folders) {
        for (const QString &desktop : desktops)
            files << readListFile(folder + QLatin1Char('/') + desktop + QStringLiteral("-mimeapps.list"));
        files << readListFile(folder + QStringLiteral("/mimeapps.list"));
        // The older name of the defaults, still shipped by some systems.
        if (applicationFolders.contains(folder))
            files << readListFile(folder + QStringLiteral("/defaults.list"));
    }
    return files;
}

// Empty for a removed ID as well as for one without a desktop file, so callers simply try the
// next.
QString installed(const QString &id, const QSet<QString> &removed)
{
    if (removed.contains(id))
        return QString();
    return DesktopEntry::locate(id);
}

} // namespace

QString DefaultApplication::entryFor(const QString &mimeType)
{
    const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForName(mimeType);
    // The requested name stays first, ahead of its ancestors; a type the database does not know is
    // looked up by that name alone.
    QStringList types{mimeType};
    if (type.isValid())
        types << type.allAncestors();

    const QList<Groups> files = associationFiles();
    for (const QString &name : types) {
        for (const Groups &file : files) {
            for (const QString &id : file.value(QStringLiteral("Default Applications")).value(name)) {
                const QString entry = installed(id, {});
                if (!entry.isEmpty())
                    return entry;
            }
        }
    }

    QList<Groups> caches;
    for (const QString &folder : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation))
        caches << readListFile(folder + QStringLiteral("/mimeinfo.cache"));
    for (const QString &name : types) {
        // Starts empty for each type, so a removal recorded for one type does not carry over to
        // its ancestors.
        QSet<QString> removed;
        for (const Groups &file : files) {
            for (const QString &id : file.value(QStringLiteral("Added Associations")).value(name)) {
                const QString entry = installed(id, removed);
                if (!entry.isEmpty())
                    return entry;
            }
            // Collected after the file's own additions, so a removal hides the ID in files of
            // lower precedence and in the caches, but not in the same file.
            for (const QString &id : file.value(QStringLiteral("Removed Associations")).value(name))
                removed.insert(id);
        }
        for (const Groups &cache : caches) {
            for (const QString &id : cache.value(QStringLiteral("MIME Cache")).value(name)) {
                const QString entry = installed(id, removed);
                if (!entry.isEmpty())
                    return entry;
            }
        }
    }
    return QString();
}
