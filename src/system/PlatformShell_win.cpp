#include "system/PlatformShell.h"

#include "system/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <windows.h>
#include <shellapi.h>

namespace {

const wchar_t *wide(const QString &text)
{
    return reinterpret_cast<const wchar_t *>(text.utf16());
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
    void runOrOpen(const QString &path) override
    {
        openDocument(path);
    }

    bool startDetached(const QString &program, const QStringList &arguments) override
    {
        if (QProcess::startDetached(program, arguments))
            return true;
        LOG_ERROR("could not start %s", qUtf8Printable(program));
        return false;
    }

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
