#include "system/common_functions.h"

#include "system/KeyFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSettings>
#include <QStringList>

const char runKeyPath[] = "HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

QString runKeyValueData(const QString &applicationFilePath)
{
    QString path = applicationFilePath;
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return QLatin1Char('"') + path + QLatin1Char('"');
}

StartupChange applyRunKeyStartup(QSettings &settings, const QString &valueName,
                                 const QString &applicationFilePath, bool on)
{
    const QString quoted = runKeyValueData(applicationFilePath);
    const QString bare = quoted.mid(1, quoted.size() - 2);
    const QString current = settings.value(valueName).toString();
    const bool registered = !current.isEmpty() && (current == quoted || current == bare);

    if (registered) {
        if (on)
            return StartupChange::Kept;
        settings.remove(valueName);
    } else {
        // Another program's value under this name is left as it is.
        if (!on)
            return StartupChange::LeftAlone;
        settings.setValue(valueName, quoted);
    }
    settings.sync();
    if (settings.status() == QSettings::AccessError)
        return StartupChange::Failed;
    return on ? StartupChange::Written : StartupChange::Removed;
}

namespace {

QString percentEscaped(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('%'), QLatin1String("%%"));
    return out;
}

} // namespace

QString autostartEntryPath(const QString &applicationName)
{
    QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Relative values are invalid by the base directory rules and are ignored.
    if (configHome.isEmpty() || QDir::isRelativePath(configHome))
        configHome = QDir::homePath() + QLatin1String("/.config");
    return QDir::cleanPath(configHome) + QLatin1String("/autostart/") + applicationName
           + QLatin1String(".desktop");
}

QString desktopExecCommand(const QString &applicationFilePath)
{
    QString quoted;
    quoted.reserve(applicationFilePath.size() + 8);
    quoted += QLatin1Char('"');
    for (const QChar c : percentEscaped(applicationFilePath)) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')
            || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return quoted;
}

QByteArray autostartEntryText(const QString &applicationFilePath)
{
    const QString text = QLatin1String("[Desktop Entry]\n"
                                       "Type=Application\n"
                                       "Name=Pellora\n"
                                       "Exec=")
                         + KeyFile::escape(desktopExecCommand(applicationFilePath))
                         + QLatin1String("\nTerminal=false\n");
    return text.toUtf8();
}

StartupChange applyAutostartEntry(const QString &entryPath, const QString &applicationFilePath,
                                  bool on)
{
    bool registered = false;
    if (QFileInfo::exists(entryPath)) {
        const QHash<QString, QString> entry = KeyFile::desktopEntryGroup(entryPath);
        // A hidden entry is one that the desktop treats as deleted.
        const bool hidden = entry.value(QStringLiteral("Hidden")) == QLatin1String("true");
        const QString exec = entry.value(QStringLiteral("Exec"));
        registered = !hidden
                     && (exec == desktopExecCommand(applicationFilePath)
                         || exec == percentEscaped(applicationFilePath));
    }

    if (registered) {
        if (on)
            return StartupChange::Kept;
        return QFile::remove(entryPath) ? StartupChange::Removed : StartupChange::Failed;
    }
    // Another program's entry under this name is left as it is.
    if (!on)
        return StartupChange::LeftAlone;
    if (!QDir().mkpath(QFileInfo(entryPath).absolutePath()))
        return StartupChange::Failed;
    QSaveFile file(entryPath);
    if (!file.open(QIODevice::WriteOnly))
        return StartupChange::Failed;
    file.write(autostartEntryText(applicationFilePath));
    return file.commit() ? StartupChange::Written : StartupChange::Failed;
}
