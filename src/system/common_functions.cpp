/*
 * Decides whether a login registration belongs to this executable and writes or removes it, once
 * for a value in a QSettings store and once for a desktop entry file. Both rules compare the
 * existing text with the forms this program accepts as its own, then choose the action from that
 * answer and `on`. A foreign registration survives a removal but is overwritten when registration
 * is asked for. The text builders serve both writing and recognising, so changing their output can
 * make earlier registrations look foreign.
 */
#include "system/common_functions.h"

#include "system/KeyFile.h"
#include "system/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSettings>
#include <QStringList>

void setStartup(bool on)
{
    AutostartRegistration *registration = AutostartRegistration::instance();
    switch (registration->apply(on)) {
    case StartupChange::Written:
    case StartupChange::LeftAlone:
        LOG_INFO("success register");
        break;
    case StartupChange::Failed:
        LOG_ERROR("failed to change the autostart registration: %s",
                  qUtf8Printable(registration->location()));
        break;
    case StartupChange::Kept:
    case StartupChange::Removed:
        break;
    }
}

const char runKeyPath[] = "HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

QString runKeyValueData(const QString &applicationFilePath)
{
    QString path = applicationFilePath;
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return QLatin1Char('"') + path + QLatin1Char('"');
}

bool isRunKeyRegistration(const QString &value, const QString &applicationFilePath)
{
    const QString quoted = runKeyValueData(applicationFilePath);
    // Drops the two quotes: a quoted value of 12 characters gives the 10 between them. The match
    // is exact, so a value with arguments after the path is foreign.
    const QString bare = quoted.mid(1, quoted.size() - 2);
    return !value.isEmpty() && (value == quoted || value == bare);
}

StartupChange applyRunKeyStartup(QSettings &settings, const QString &valueName,
                                 const QString &applicationFilePath, bool on)
{
    const QString quoted = runKeyValueData(applicationFilePath);
    // A missing value reads as an empty string, which is no registration, so absent and foreign
    // values share the else branch.
    if (isRunKeyRegistration(settings.value(valueName).toString(), applicationFilePath)) {
        if (on)
            return StartupChange::Kept;
        settings.remove(valueName);
    } else {
        // Another program's value under this name is left as it is.
        if (!on)
            return StartupChange::LeftAlone;
        settings.setValue(valueName, quoted);
    }
    // Writes the change out now; a refused write shows in status() only after this, and would
    // otherwise be reported as Written or Removed.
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
    // cleanPath drops a trailing slash: "/cfg/" and the name "App" give
    // "/cfg/autostart/App.desktop".
    return QDir::cleanPath(configHome) + QLatin1String("/autostart/") + applicationName
           + QLatin1String(".desktop");
}

QString desktopExecCommand(const QString &applicationFilePath)
{
    QString quoted;
    quoted.reserve(applicationFilePath.size() + 8);
    quoted += QLatin1Char('"');
    // "%" is doubled first, then the four characters special inside quotes get a backslash:
    // /opt/a$b/5% becomes "/opt/a\$b/5%%".
    for (const QChar c : percentEscaped(applicationFilePath)) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')
            || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return quoted;
}

QString autostartExecLine(const QString &applicationFilePath)
{
    if (!applicationFilePath.contains(QLatin1Char('%')))
        return desktopExecCommand(applicationFilePath);
    // /bin/sh -c 'exec "$0"' PATH, in the entry's own quoting.
    return QLatin1String("/bin/sh -c \"exec \\\"\\$0\\\"\" ") + desktopExecCommand(applicationFilePath);
}

QByteArray autostartEntryText(const QString &applicationFilePath)
{
    // Two layers of escaping: the command line's own inside autostartExecLine, then the key file's
    // around the whole value. A reader undoes them in the reverse order, so they must not be
    // swapped.
    const QString text = QLatin1String("[Desktop Entry]\n"
                                       "Type=Application\n"
                                       "Name=Pellora\n"
                                       "Exec=")
                         + KeyFile::escape(autostartExecLine(applicationFilePath))
                         + QLatin1String("\nTerminal=false\n");
    return text.toUtf8();
}

namespace {

// The Exec value of the entry at `entryPath` when it is this executable's
// registration; null otherwise.
QString ownExec(const QString &entryPath, const QString &applicationFilePath)
{
    if (!QFileInfo::exists(entryPath))
        return QString();
    const QHash<QString, QString> entry = KeyFile::desktopEntryGroup(entryPath);
    // A hidden entry is one that the desktop treats as deleted.
    if (entry.value(QStringLiteral("Hidden")) == QLatin1String("true"))
        return QString();
    const QString exec = entry.value(QStringLiteral("Exec"));
    if (exec.isEmpty())
        return QString();
    // For a path without "%" the first two forms are the same text; with one, the second is the
    // form that applyAutostartEntry rewrites.
    if (exec == autostartExecLine(applicationFilePath)
        || exec == desktopExecCommand(applicationFilePath)
        || exec == percentEscaped(applicationFilePath))
        return exec;
    return QString();
}

bool writeAutostartEntry(const QString &entryPath, const QString &applicationFilePath)
{
    // The autostart folder may not exist yet; mkpath also succeeds when it does.
    if (!QDir().mkpath(QFileInfo(entryPath).absolutePath()))
        return false;
    QSaveFile file(entryPath);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(autostartEntryText(applicationFilePath));
    // A failed write makes commit return false and leaves the old entry in place, so the result of
    // write needs no test of its own.
    return file.commit();
}

} // namespace

bool isAutostartRegistration(const QString &entryPath, const QString &applicationFilePath)
{
    return !ownExec(entryPath, applicationFilePath).isNull();
}

StartupChange applyAutostartEntry(const QString &entryPath, const QString &applicationFilePath,
                                  bool on)
{
    const QString exec = ownExec(entryPath, applicationFilePath);
    if (!exec.isNull()) {
        if (!on)
            return QFile::remove(entryPath) ? StartupChange::Removed : StartupChange::Failed;
        // An older entry for a path with "%" names a program GLib cannot find.
        if (applicationFilePath.contains(QLatin1Char('%'))
            && exec != autostartExecLine(applicationFilePath))
            return writeAutostartEntry(entryPath, applicationFilePath) ? StartupChange::Kept
                                                                        : StartupChange::Failed;
        return StartupChange::Kept;
    }
    // Another program's entry under this name is left as it is.
    if (!on)
        return StartupChange::LeftAlone;
    // ownExec is null for a missing, a hidden and a foreign entry alike, and each is replaced
    // here.
    return writeAutostartEntry(entryPath, applicationFilePath) ? StartupChange::Written
                                                               : StartupChange::Failed;
}
