/*
 * Stores versions of the configuration as separate files whose names carry their time. The file
 * name is the only index: sorting by name gives the age for pruning in keep and the order for
 * list, and the time shown is parsed back from it. A version is written in full before older ones
 * are removed, so a failed write costs no earlier version.
 */
#include "store/LayoutBackups.h"

#include "store/ConfigFile.h"
#include "store/KeyLayout.h"
#include "system/Log.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

const char kPrefix[] = "config-";
const char kSuffix[] = ".xml";
// Sorts as it reads: by name is by time.
const char kTimeFormat[] = "yyyy-MM-dd-HHmmss-zzz";

// Oldest first. Files in the folder that do not fit the prefix and suffix are neither listed nor
// counted nor removed.
QStringList versionNames(const QDir &dir)
{
    return dir.entryList({QLatin1String(kPrefix) + QLatin1Char('*') + QLatin1String(kSuffix)}, QDir::Files, QDir::Name);
}

// A file that cannot be opened reads as empty. In keep it then matches nothing, since empty bytes
// are turned away there first.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QDateTime timeOf(const QString &name)
{
    // Works because each letter of the format stands for one character of the stamp: skip the 7 of
    // the prefix, take the next 21. A name with something else there gives an invalid time.
    const QString stamp = name.mid(int(qstrlen(kPrefix)), int(qstrlen(kTimeFormat)));
    return QDateTime::fromString(stamp, QLatin1String(kTimeFormat));
}

} // namespace

QString LayoutBackups::folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/backups");
}

QString LayoutBackups::keep(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return QString();
    const QString path = folder();
    QDir dir(path);
    if (!QDir().mkpath(path)) {
        LOG_ERROR("failed to make the backups folder: %s", qUtf8Printable(path));
        return QString();
    }
    // Content is compared, not time: a version already held keeps its old name and place in the
    // order, and its path is returned.
    for (const QString &name : versionNames(dir))
        if (contentOf(dir.filePath(name)) == bytes)
            return dir.filePath(name);

    // Two versions within a millisecond get the next free name.
    QDateTime time = QDateTime::currentDateTime();
    QString file;
    do {
        file = dir.filePath(QLatin1String(kPrefix) + time.toString(QLatin1String(kTimeFormat)) + QLatin1String(kSuffix));
        time = time.addMSecs(1);
    } while (QFileInfo::exists(file));
    QSaveFile out(file);
    // QSaveFile writes to a temporary file and puts it in place at commit, so a failure at any of
    // the three steps leaves no half-written version under this name.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        LOG_ERROR("failed to keep a backup of the configuration: %s: %s", qUtf8Printable(file),
                  qUtf8Printable(out.errorString()));
        return QString();
    }
    LOG_INFO("configuration kept as %s", qUtf8Printable(file));
    QStringList names = versionNames(dir);
    // The new version is in this list too: with 21 names the first, the oldest, goes. A name
    // leaves the list even when its removal fails, so the loop ends.
    while (names.size() > kept) {
        const QString oldest = dir.filePath(names.takeFirst());
        if (!QFile::remove(oldest))
            LOG_WARNING("failed to remove an old backup: %s", qUtf8Printable(oldest));
    }
    return file;
}

QVector<LayoutBackups::Entry> LayoutBackups::list()
{
    QVector<Entry> entries;
    const QDir dir(folder());
    const QStringList names = versionNames(dir);
    for (auto it = names.crbegin(); it != names.crend(); ++it) {
        Entry entry;
        entry.path = dir.filePath(*it);
        entry.time = timeOf(*it);
        QDomDocument document;
        // A version that does not parse is still listed, with 0 bound keys.
        if (ConfigFile::parse(contentOf(entry.path), &document, nullptr))
            entry.boundKeys = KeyLayout::keysOf(document).boundKeys();
        entries.append(entry);
    }
    return entries;
}
