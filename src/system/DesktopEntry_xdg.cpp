#include "system/DesktopEntry_xdg.h"

#include "system/DetachedProcess_xdg.h"
#include "system/KeyFile.h"
#include "system/Log.h"
#include "system/TerminalEmulator_xdg.h"
#include "system/UserNotice.h"

#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QStandardPaths>
#include <QUrl>

DesktopEntry DesktopEntry::fromFile(const QString &filePath)
{
    DesktopEntry entry;
    entry.filePath = filePath;
    const QHash<QString, QString> keys = KeyFile::desktopEntryGroup(filePath);
    entry.type = keys.value(QStringLiteral("Type"));
    entry.name = keys.value(QStringLiteral("Name"));
    entry.icon = keys.value(QStringLiteral("Icon"));
    entry.exec = keys.value(QStringLiteral("Exec"));
    entry.workingDirectory = keys.value(QStringLiteral("Path"));
    entry.url = keys.value(QStringLiteral("URL"));
    entry.terminal = keys.value(QStringLiteral("Terminal")) == QLatin1String("true");
    return entry;
}

QString DesktopEntry::locate(const QString &desktopFileId)
{
    if (desktopFileId.isEmpty() || desktopFileId.contains(QLatin1Char('/')))
        return QString();
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    for (const QString &folder : folders) {
        const QString direct = folder + QLatin1Char('/') + desktopFileId;
        if (QFileInfo(direct).isFile())
            return direct;
        // "vendor-app.desktop" may live in the subfolder "vendor".
        const QDir root(folder);
        QDirIterator it(folder, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString candidate = it.next();
            QString id = root.relativeFilePath(candidate);
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (id == desktopFileId)
                return candidate;
        }
    }
    return QString();
}

QString DesktopEntry::unescapeValue(const QString &value)
{
    return KeyFile::unescape(value);
}

QStringList DesktopEntry::splitExec(const QString &exec, bool *ok)
{
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool inQuotes = false;
    for (int i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (inQuotes) {
            if (c == QLatin1Char('\\') && i + 1 < exec.size()
                && QStringLiteral("\"`$\\").contains(exec.at(i + 1))) {
                current += exec.at(++i);
            } else if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else {
                current += c;
            }
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            if (inArgument)
                arguments << current;
            current.clear();
            inArgument = false;
        } else if (c == QLatin1Char('"')) {
            inQuotes = true;
            inArgument = true;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument && !inQuotes)
        arguments << current;
    if (ok)
        *ok = !inQuotes;
    return inQuotes ? QStringList() : arguments;
}

QStringList DesktopEntry::command(const QStringList &files) const
{
    bool ok = false;
    const QStringList words = splitExec(exec, &ok);
    if (!ok || words.isEmpty())
        return QStringList();

    QStringList out;
    bool filesPlaced = false;
    for (const QString &word : words) {
        // A code that is the whole argument may stand for several arguments,
        // or for none.
        if (word == QLatin1String("%F") || word == QLatin1String("%U")) {
            out << files;
            filesPlaced = true;
            continue;
        }
        if (word == QLatin1String("%f") || word == QLatin1String("%u")) {
            if (!files.isEmpty())
                out << files.first();
            filesPlaced = true;
            continue;
        }
        if (word == QLatin1String("%i")) {
            if (!icon.isEmpty())
                out << QStringLiteral("--icon") << icon;
            continue;
        }
        QString expanded;
        bool hadCode = false;
        bool hadText = false;
        for (int i = 0; i < word.size(); ++i) {
            const QChar c = word.at(i);
            if (c != QLatin1Char('%') || i + 1 == word.size()) {
                expanded += c;
                hadText = true;
                continue;
            }
            const QChar code = word.at(++i);
            hadCode = true;
            switch (code.unicode()) {
            case '%': expanded += QLatin1Char('%'); hadText = true; break;
            case 'f': case 'F': case 'u': case 'U':
                if (!files.isEmpty())
                    expanded += files.first();
                filesPlaced = true;
                break;
            case 'c': expanded += name; break;
            case 'k': expanded += filePath; break;
            default: break; // deprecated or unknown codes expand to nothing
            }
        }
        // An argument made only of codes that expand to nothing disappears;
        // an empty quoted argument stays.
        if (!expanded.isEmpty() || hadText || !hadCode)
            out << expanded;
    }
    if (!filesPlaced)
        out << files;
    return out;
}

bool DesktopEntry::isTrusted(const QString &filePath)
{
    const QFileInfo file(filePath);
    if (!file.isFile())
        return false;
    if (file.isExecutable())
        return true;
    // The entry's own place counts (a link the user put among the
    // applications), and so does where it really lives.
    const QStringList places{QDir::cleanPath(file.absoluteFilePath()), file.canonicalFilePath()};
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    for (const QString &folder : folders) {
        for (const QString &root : {QDir::cleanPath(QDir(folder).absolutePath()), QDir(folder).canonicalPath()}) {
            if (root.isEmpty())
                continue;
            for (const QString &place : places) {
                if (!place.isEmpty() && place.startsWith(root + QLatin1Char('/')))
                    return true;
            }
        }
    }
    return false;
}

bool DesktopEntry::launch(const QStringList &files) const
{
    if (type == QLatin1String("Link"))
        return !url.isEmpty() && QDesktopServices::openUrl(QUrl(url));
    if (type != QLatin1String("Application"))
        return false;
    QStringList arguments = command(files);
    if (arguments.isEmpty())
        return false;
    if (terminal) {
        const QStringList inTerminal = TerminalEmulator::wrap(arguments);
        if (inTerminal.isEmpty()) {
            LOG_ERROR("%s needs a terminal and none was found: set TERMINAL or install x-terminal-emulator",
                      qUtf8Printable(filePath));
            UserNotice::post(QCoreApplication::translate("DesktopEntry", "找不到终端程序"),
                             QCoreApplication::translate("DesktopEntry",
                                                         "“%1”要在终端中运行，但没有找到终端程序。"
                                                         "请设置 TERMINAL 环境变量，或安装一个终端程序。")
                                 .arg(name.isEmpty() ? QFileInfo(filePath).fileName() : name));
            return true;
        }
        arguments = inTerminal;
    }
    const QString program = arguments.takeFirst();
    return DetachedProcess::start(program, arguments, workingDirectory);
}
