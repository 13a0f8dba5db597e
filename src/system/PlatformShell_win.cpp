#include "system/PlatformShell.h"

#include "system/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <windows.h>
#include <shellapi.h>

namespace {

const wchar_t *wide(const QString &text)
{
    return reinterpret_cast<const wchar_t *>(text.utf16());
}

// One argument as CommandLineToArgvW reads it back: quoted when it holds a
// blank or a quote (or is empty); backslashes are doubled only where a quote
// follows them, the closing one included.
QString quotedArgument(const QString &argument)
{
    if (!argument.isEmpty() && !argument.contains(QRegularExpression(QStringLiteral("[ \t\n\v\"]"))))
        return argument;
    QString quoted = QStringLiteral("\"");
    int backslashes = 0;
    for (const QChar c : argument) {
        if (c == QLatin1Char('\\')) {
            ++backslashes;
            continue;
        }
        if (c == QLatin1Char('"'))
            quoted += QString(2 * backslashes + 1, QLatin1Char('\\'));
        else
            quoted += QString(backslashes, QLatin1Char('\\'));
        backslashes = 0;
        quoted += c;
    }
    quoted += QString(2 * backslashes, QLatin1Char('\\'));
    quoted += QLatin1Char('"');
    return quoted;
}

QString commandLine(const QStringList &arguments)
{
    QStringList quoted;
    for (const QString &argument : arguments)
        quoted << quotedArgument(argument);
    return quoted.join(QLatin1Char(' '));
}

// The shell's start of a file with a verb ("runas" asks for administrator
// rights through the consent prompt), its parameters and folder.
bool shellStart(const QString &file, const QStringList &arguments, const QString &folder, bool elevated)
{
    const QString native = QDir::toNativeSeparators(file);
    const QString parameters = commandLine(arguments);
    const QString directory = QDir::toNativeSeparators(folder);
    SHELLEXECUTEINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOASYNC;
    info.lpVerb = elevated ? L"runas" : nullptr;
    info.lpFile = wide(native);
    info.lpParameters = parameters.isEmpty() ? nullptr : wide(parameters);
    info.lpDirectory = directory.isEmpty() ? nullptr : wide(directory);
    info.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&info))
        return true;
    LOG_ERROR("could not start %s: error %lu", qUtf8Printable(native), GetLastError());
    return false;
}

// The Windows shell and the programs it starts by name. The wide-character
// shell calls keep paths and addresses outside the ANSI code page intact.
class WindowsShell : public PlatformShell
{
public:
    void openUrl(const QString &address) override
    {
        ShellExecuteW(nullptr, L"open", wide(address), L"", L"", SW_SHOW);
    }

    void openDocument(const QString &path) override
    {
        const QString native = QDir::toNativeSeparators(path);
        ShellExecuteW(nullptr, nullptr, wide(native), nullptr, nullptr, SW_SHOW);
    }

    // The shell decides by the extension itself: a picture is never run.
    void runOrOpen(const QString &path, const QStringList &arguments, const StartOptions &options) override
    {
        if (arguments.isEmpty() && options.workingDirectory.isEmpty() && !options.asAdministrator) {
            openDocument(path);
            return;
        }
        shellStart(path, arguments, options.workingDirectory, options.asAdministrator);
    }

    bool startDetached(const QString &program, const QStringList &arguments, const StartOptions &options) override
    {
        if (options.asAdministrator)
            return shellStart(program, arguments, options.workingDirectory, true);
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        process.setWorkingDirectory(options.workingDirectory);
        if (options.noConsole)
            process.setCreateProcessArgumentsModifier(
                [](QProcess::CreateProcessArguments *start) { start->flags |= CREATE_NO_WINDOW; });
        if (process.startDetached())
            return true;
        LOG_ERROR("could not start %s", qUtf8Printable(program));
        return false;
    }

    bool canRunAsAdministrator() const override { return true; }
    bool hasConsoleWindows() const override { return true; }

    void showFolder(const QString &path) override
    {
        QProcess::startDetached(QStringLiteral("explorer.exe"), {QDir::toNativeSeparators(path)});
    }

    void showItemInFolder(const QString &path) override
    {
        // explorer.exe parses its own command line: the path must follow
        // "/select," inside quotes, which QProcess's argument quoting would
        // wrap around the whole argument instead.
        QProcess explorer;
        explorer.setProgram(QStringLiteral("explorer.exe"));
        explorer.setNativeArguments(QStringLiteral("/select,\"%1\"").arg(QDir::toNativeSeparators(path)));
        explorer.startDetached();
    }

    void editFile(const QString &path) override
    {
        QProcess::startDetached(QStringLiteral("notepad"), {path});
    }

    QString resolveLink(const QString &path) override
    {
        return QFileInfo(path).symLinkTarget();
    }
};

} // namespace

PlatformShell *PlatformShell::createPlatform()
{
    return new WindowsShell;
}
