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
#include <QVector>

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
    entry.startupWMClass = keys.value(QStringLiteral("StartupWMClass"));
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

namespace {

// A run of an Exec argument, inside double quotes or outside them, with the
// quoting rules already applied.
struct ExecPart {
    QString text;
    bool quoted = false;
};
using ExecWord = QVector<ExecPart>;

// Blanks separate arguments, double quotes enclose one, and inside quotes a
// backslash takes the next '"', '`', '$' or '\' literally. *ok is false for
// an unterminated quote.
QVector<ExecWord> execWords(const QString &exec, bool *ok)
{
    QVector<ExecWord> words;
    ExecWord word;
    ExecPart part;
    bool inArgument = false;
    auto endPart = [&] {
        if (!part.text.isEmpty() || part.quoted)
            word << part;
        part = ExecPart();
    };
    for (int i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (part.quoted) {
            if (c == QLatin1Char('\\') && i + 1 < exec.size()
                && QStringLiteral("\"`$\\").contains(exec.at(i + 1))) {
                part.text += exec.at(++i);
            } else if (c == QLatin1Char('"')) {
                endPart();
            } else {
                part.text += c;
            }
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            endPart();
            if (inArgument)
                words << word;
            word.clear();
            inArgument = false;
        } else if (c == QLatin1Char('"')) {
            endPart();
            part.quoted = true;
            inArgument = true;
        } else {
            part.text += c;
            inArgument = true;
        }
    }
    const bool terminated = !part.quoted;
    if (ok)
        *ok = terminated;
    if (!terminated)
        return {};
    endPart();
    if (inArgument)
        words << word;
    return words;
}

// One value for a POSIX shell's command line: in single quotes, a single
// quote as '\''.
QString shellQuoted(const QString &value)
{
    QString quoted = value;
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString shellQuoted(const QStringList &values)
{
    QStringList quoted;
    for (const QString &value : values)
        quoted << shellQuoted(value);
    return quoted.join(QLatin1Char(' '));
}

} // namespace

QStringList DesktopEntry::splitExec(const QString &exec, bool *ok)
{
    QStringList arguments;
    for (const ExecWord &word : execWords(exec, ok)) {
        QString argument;
        for (const ExecPart &part : word)
            argument += part.text;
        arguments << argument;
    }
    return arguments;
}

QStringList DesktopEntry::command(const QStringList &files) const
{
    bool ok = false;
    const QVector<ExecWord> words = execWords(exec, &ok);
    if (!ok || words.isEmpty())
        return QStringList();

    QStringList out;
    bool filesPlaced = false;
    for (const ExecWord &word : words) {
        // A code that is the whole argument may stand for several arguments,
        // or for none; so may one that is all a quoted argument holds ("%f",
        // a common way of writing it).
        const QString whole = word.size() == 1 ? word.first().text : QString();
        if (whole == QLatin1String("%F") || whole == QLatin1String("%U")) {
            out << files;
            filesPlaced = true;
            continue;
        }
        if (whole == QLatin1String("%f") || whole == QLatin1String("%u")) {
            if (!files.isEmpty())
                out << files.first();
            filesPlaced = true;
            continue;
        }
        if (whole == QLatin1String("%i")) {
            if (!icon.isEmpty())
                out << QStringLiteral("--icon") << icon;
            continue;
        }
        // Inside a quoted argument that holds more than the code, the
        // argument is often code for a shell (sh -c "cd x; cat %f"): a file
        // named "a $(b).txt" must reach it as one word and run nothing, so
        // every value put there is quoted for the shell, as GLib does.
        QString expanded;
        bool hadCode = false;
        bool hadText = false;
        // An argument that is one quoted code and nothing else is the code.
        const bool onlyCode = whole.size() == 2 && whole.startsWith(QLatin1Char('%'));
        for (const ExecPart &part : word) {
            const QString &text = part.text;
            const bool forShell = part.quoted && !onlyCode;
            for (int i = 0; i < text.size(); ++i) {
                const QChar c = text.at(i);
                if (c != QLatin1Char('%') || i + 1 == text.size()) {
                    expanded += c;
                    hadText = true;
                    continue;
                }
                const QChar code = text.at(++i);
                hadCode = true;
                auto put = [&](const QString &value) { expanded += forShell ? shellQuoted(value) : value; };
                switch (code.unicode()) {
                case '%': expanded += QLatin1Char('%'); hadText = true; break;
                case 'f': case 'u':
                    if (!files.isEmpty())
                        put(files.first());
                    filesPlaced = true;
                    break;
                case 'F': case 'U':
                    if (forShell)
                        expanded += shellQuoted(files);
                    else if (!files.isEmpty())
                        expanded += files.first();
                    filesPlaced = true;
                    break;
                case 'i':
                    if (forShell && !icon.isEmpty())
                        expanded += QStringLiteral("--icon ") + shellQuoted(icon);
                    break;
                case 'c': put(name); break;
                case 'k': put(filePath); break;
                default: break; // deprecated or unknown codes expand to nothing
                }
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
