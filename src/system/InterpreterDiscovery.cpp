#include "system/InterpreterDiscovery.h"

#include "store/ConfigStore.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegExp>

namespace {

bool isDriveEntry(const QString &path)
{
    return path.size() >= 2 && path.at(1) == QLatin1Char(':');
}

// "D:/" + "Scripts" must not become "D://Scripts": a doubled slash at the start
// of a Windows path reads as a network share.
QString joinPath(const QString &directory, const QString &name)
{
    if (directory.endsWith(QLatin1Char('/')))
        return directory + name;
    return directory + QLatin1Char('/') + name;
}

void storeCommandInterpreter()
{
    ConfigStore::configuration().setCommandInterpreter(QStringLiteral("cmd"), QStringLiteral("/k"));
}

void storePythonInterpreter(const QString &path)
{
    ConfigStore::configuration().setPythonInterpreter(path, QStringLiteral(""));
}

} // namespace

void discoverInterpreters()
{
    InterpreterDiscovery::instance()->discover(
        QProcessEnvironment::systemEnvironment().value(QStringLiteral("PATH")));
}

QString windowsEntryDirectory(const QString &entry)
{
    QString path = entry;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int lastSlash = path.lastIndexOf(QLatin1Char('/'));
    if (lastSlash < 0)
        return isDriveEntry(path) ? path.left(2) : QStringLiteral(".");
    if (lastSlash == 0)
        return QStringLiteral("/");
    if (lastSlash == 2 && isDriveEntry(path))
        return path.left(3);
    return path.left(lastSlash);
}

QStringList qualifyingPythonPaths(const QString &searchPath)
{
    // An installation's folder such as "D:\Python39\" (or "Python27", "PYTHON310"):
    // "python", its version digits and one more character.
    const QRegExp installation(QStringLiteral("python\\d+."), Qt::CaseInsensitive);
    QStringList paths;
    const QStringList entries = searchPath.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    for (const QString &entry : entries) {
        if (installation.indexIn(entry) < 0)
            continue;
        const QString directory = windowsEntryDirectory(entry);
        // Only an installation's own folder has a "Scripts" child.
        if (!QFileInfo::exists(joinPath(directory, QStringLiteral("Scripts"))))
            continue;
        paths << joinPath(directory, QStringLiteral("python.exe"));
    }
    return paths;
}

void discoverWindowsInterpreters(const QString &searchPath)
{
    // Each qualifying entry is stored in turn, so the last one is what stays.
    const QStringList pythons = qualifyingPythonPaths(searchPath);
    for (const QString &python : pythons)
        storePythonInterpreter(python);
    storeCommandInterpreter();
}

QString findPythonOnSearchPath(const QString &searchPath)
{
    const QStringList entries = searchPath.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &name : {QStringLiteral("python3"), QStringLiteral("python")}) {
        for (const QString &entry : entries) {
            if (QDir::isRelativePath(entry))
                continue;
            const QString candidate = QDir::cleanPath(entry + QLatin1Char('/') + name);
            const QFileInfo info(candidate);
            if (info.isFile() && info.isExecutable())
                return candidate;
        }
    }
    return QString();
}

void discoverLinuxInterpreters(const QString &searchPath)
{
    const QString python = findPythonOnSearchPath(searchPath);
    if (!python.isEmpty())
        storePythonInterpreter(python);
    // Batch files are Windows command scripts and nothing on Linux runs them, so
    // the command interpreter is named as on Windows.
    storeCommandInterpreter();
}
