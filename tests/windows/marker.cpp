// A stand-in for a program the user binds to a key. When started it writes
// "marker-ran.txt" beside itself, holding its own command line, so a test that
// sees the file knows the program really ran (and with which arguments).
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    wchar_t path[MAX_PATH + 32];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return 2;
    wchar_t *slash = path + length;
    while (slash > path && slash[-1] != L'\\' && slash[-1] != L'/')
        --slash;
    lstrcpyW(slash, L"marker-ran.txt");

    // Written under a temporary name and renamed, so a watcher never reads a
    // half-written file.
    wchar_t partial[MAX_PATH + 40];
    lstrcpyW(partial, path);
    lstrcatW(partial, L".part");
    const HANDLE file = CreateFileW(partial, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 3;
    const wchar_t *commandLine = GetCommandLineW();
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, commandLine, -1, nullptr, 0, nullptr, nullptr);
    char *text = static_cast<char *>(HeapAlloc(GetProcessHeap(), 0, bytes));
    DWORD written = 0;
    if (text) {
        WideCharToMultiByte(CP_UTF8, 0, commandLine, -1, text, bytes, nullptr, nullptr);
        WriteFile(file, text, bytes - 1, &written, nullptr);
        HeapFree(GetProcessHeap(), 0, text);
    }
    CloseHandle(file);
    return MoveFileExW(partial, path, MOVEFILE_REPLACE_EXISTING) ? 0 : 4;
}
