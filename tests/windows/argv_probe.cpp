// A program a key starts in the tests of its options: it writes the
// arguments the system's own parser (CommandLineToArgvW) gives it and its
// working folder to "argv-report.txt" beside itself, UTF-8, each field ended
// by a NUL: the arguments after its own name, then "cwd=<folder>".
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {
std::string utf8(const wchar_t *text)
{
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(bytes > 0 ? bytes - 1 : 0, '\0');
    if (bytes > 1)
        WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], bytes, nullptr, nullptr);
    return out;
}
} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    wchar_t path[MAX_PATH + 32];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return 2;
    wchar_t *slash = path + length;
    while (slash > path && slash[-1] != L'\\' && slash[-1] != L'/')
        --slash;
    lstrcpyW(slash, L"argv-report.txt");

    std::string report;
    int count = 0;
    wchar_t **arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; arguments && i < count; ++i)
        report += utf8(arguments[i]) + '\0';
    wchar_t folder[MAX_PATH + 1] = {};
    GetCurrentDirectoryW(MAX_PATH, folder);
    report += "cwd=" + utf8(folder) + '\0';

    wchar_t partial[MAX_PATH + 40];
    lstrcpyW(partial, path);
    lstrcatW(partial, L".part");
    const HANDLE file = CreateFileW(partial, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 3;
    DWORD written = 0;
    WriteFile(file, report.data(), DWORD(report.size()), &written, nullptr);
    CloseHandle(file);
    return MoveFileExW(partial, path, MOVEFILE_REPLACE_EXISTING) ? 0 : 4;
}
