// Reads an executable's version resource back as Explorer's Properties does,
// through the version API, and prints what it names, one "Name=value" a line:
//
//   pellora_versioncheck.exe PATH
//
// FixedVersion is the numeric file version; the other lines are the strings of
// the resource's first translation. Exit status 1: the file has no version
// resource.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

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

int wmain(int argc, wchar_t **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: pellora_versioncheck PATH\n");
        return 2;
    }
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeW(argv[1], &handle);
    if (size == 0) {
        std::fprintf(stderr, "no version resource (error %lu)\n", GetLastError());
        return 1;
    }
    std::vector<char> data(size);
    if (!GetFileVersionInfoW(argv[1], 0, size, data.data())) {
        std::fprintf(stderr, "cannot read the version resource (error %lu)\n", GetLastError());
        return 1;
    }

    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void **>(&fixed), &length) || !fixed
        || fixed->dwSignature != 0xFEEF04BD) {
        std::fprintf(stderr, "the version resource has no fixed file information\n");
        return 1;
    }
    std::printf("FixedVersion=%u.%u.%u.%u\n", unsigned(HIWORD(fixed->dwFileVersionMS)),
                unsigned(LOWORD(fixed->dwFileVersionMS)), unsigned(HIWORD(fixed->dwFileVersionLS)),
                unsigned(LOWORD(fixed->dwFileVersionLS)));

    struct Translation {
        WORD language;
        WORD codePage;
    } *translations = nullptr;
    if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation",
                        reinterpret_cast<void **>(&translations), &length)
        || length < sizeof(Translation)) {
        std::fprintf(stderr, "the version resource names no translation\n");
        return 1;
    }
    for (const wchar_t *name : {L"ProductName", L"FileDescription", L"FileVersion",
                                L"ProductVersion", L"LegalCopyright", L"OriginalFilename"}) {
        wchar_t query[128];
        swprintf(query, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translations[0].language,
                 translations[0].codePage, name);
        wchar_t *value = nullptr;
        if (VerQueryValueW(data.data(), query, reinterpret_cast<void **>(&value), &length) && value)
            std::printf("%s=%s\n", utf8(name).c_str(), utf8(value).c_str());
    }
    return 0;
}
