#include "system/ProgramWindows.h"

#include "system/Log.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>

namespace {

struct Search {
    QString file;
    HWND found = nullptr;
};

QString imageOf(DWORD pid)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return QString();
    wchar_t path[MAX_PATH * 4];
    DWORD size = DWORD(sizeof(path) / sizeof(path[0]));
    QString image;
    if (QueryFullProcessImageNameW(process, 0, path, &size))
        image = QString::fromWCharArray(path, int(size));
    CloseHandle(process);
    return image;
}

// Top-level windows come in their order on the screen, the front one first:
// the first that fits was active last.
BOOL CALLBACK visit(HWND window, LPARAM data)
{
    auto *search = reinterpret_cast<Search *>(data);
    if (!IsWindowVisible(window) || GetWindow(window, GW_OWNER))
        return TRUE;
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    const QString image = QDir::cleanPath(QDir::fromNativeSeparators(imageOf(pid)));
    if (image.compare(search->file, Qt::CaseInsensitive) != 0)
        return TRUE;
    search->found = window;
    return FALSE;
}

class WindowsProgramWindows : public ProgramWindows
{
public:
    QString unavailableReason() const override { return QString(); }

    bool bringForward(const QString &target) override
    {
        Search search;
        search.file = QDir::cleanPath(QFileInfo(target).absoluteFilePath());
        EnumWindows(visit, reinterpret_cast<LPARAM>(&search));
        if (!search.found)
            return false;
        // A key press is the user's input, which lets this process hand the
        // foreground on; a minimised window is restored first.
        if (IsIconic(search.found))
            ShowWindow(search.found, SW_RESTORE);
        if (!SetForegroundWindow(search.found))
            LOG_WARNING("the system kept the foreground: %s", qUtf8Printable(target));
        LOG_INFO("brought forward: %s", qUtf8Printable(target));
        return true;
    }
};

} // namespace

ProgramWindows *ProgramWindows::createPlatform()
{
    return new WindowsProgramWindows;
}
