#include "store/ConfigDocument.h"

#include "store/ConfigFile.h"
#include "store/ConfigSchema.h"
#include "store/ConfigStore.h"
#include "system/Log.h"
#include "system/OwnExecutable.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString &pathOverride()
{
    static QString path;
    return path;
}

QString besideExecutable()
{
    return OwnExecutable::folder() + QLatin1String("/config");
}

QString perUserFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

// True for a copy installed by the system's package tools or `cmake
// --install`: the executable lies in one of the folders the build names
// (PELLORA_SYSTEM_BINDIRS, ':'-separated; none on Windows, where a user's copy
// lies wherever it was put). Such a copy keeps no file beside itself, even
// when the one running it could write there (root).
bool installedInSystem()
{
    const QString dir = QFileInfo(OwnExecutable::folder()).canonicalFilePath();
    const QStringList systemDirs = QStringLiteral(PELLORA_SYSTEM_BINDIRS).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &systemDir : systemDirs) {
        if (!dir.isEmpty() && QFileInfo(systemDir).canonicalFilePath() == dir)
            return true;
    }
    return false;
}

// Decided at the first use; changed only when a change carries the document
// over to the per-user folder.
QString &decidedPath()
{
    static QString path = [] {
        const QString folder = perUserFolder();
        const QString chosen = installedInSystem() && !folder.isEmpty() && QDir().mkpath(folder)
            ? folder + QLatin1String("/config")
            : ConfigFile::locate(OwnExecutable::folder(), folder);
        LOG_INFO("configuration file: %s", qUtf8Printable(chosen));
        return chosen;
    }();
    return path;
}

} // namespace

QString configFilePath()
{
    if (!pathOverride().isEmpty())
        return pathOverride();
    return decidedPath();
}

void setConfigFilePathOverride(const QString &path)
{
    pathOverride() = path;
}

QString configCarryOverPath(const QString &path)
{
    if (!pathOverride().isEmpty() || path != besideExecutable()
        || (ConfigFile::isWritableFolder(OwnExecutable::folder()) && ConfigFile::isWritableFile(path)))
        return QString();
    const QString folder = perUserFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return QString();
    return folder + QLatin1String("/config");
}

void useConfigFilePath(const QString &path)
{
    decidedPath() = path;
}

QString effectiveConfigFilePath()
{
    const QString path = configFilePath();
    const QString carried = configCarryOverPath(path);
    return carried.isEmpty() ? path : carried;
}

void writeDefaultConfig()
{
    ConfigStore::configuration().writeDefault();
}

void prepareConfigAtStartup()
{
    ConfigStore::configuration().loadOrRecover();
}

QStringList keyElementPath(bool isKeypad, int number)
{
    return ConfigSchema::keyPath(isKeypad, number);
}
