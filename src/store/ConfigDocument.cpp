#include "store/ConfigDocument.h"

#include "store/ConfigFile.h"
#include "store/ConfigSchema.h"
#include "store/ConfigStore.h"
#include "system/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace {

QString &pathOverride()
{
    static QString path;
    return path;
}

QString besideExecutable()
{
    return QCoreApplication::applicationDirPath() + QLatin1String("/config");
}

QString perUserFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

// Decided at the first use; changed only when a change carries the document
// over to the per-user folder.
QString &decidedPath()
{
    static QString path = [] {
        const QString chosen = ConfigFile::locate(QCoreApplication::applicationDirPath(), perUserFolder());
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
        || (ConfigFile::isWritableFolder(QCoreApplication::applicationDirPath()) && ConfigFile::isWritableFile(path)))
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
