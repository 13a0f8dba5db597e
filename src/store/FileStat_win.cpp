#include "store/FileStat.h"

#include <windows.h>

namespace {

qint64 ticks(const FILETIME &t)
{
    return qint64((quint64(t.dwHighDateTime) << 32) | t.dwLowDateTime);
}

// The attributes the directory holds: no handle is opened. A file put in
// place by a rename carries the creation time of the new file.
class WindowsFileStat : public FileStat
{
public:
    Identity identify(const QString &path) const override
    {
        Identity identity;
        WIN32_FILE_ATTRIBUTE_DATA data {};
        if (!GetFileAttributesExW(reinterpret_cast<const wchar_t *>(path.utf16()), GetFileExInfoStandard, &data)) {
            const DWORD error = GetLastError();
            identity.missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
            identity.error = QStringLiteral("Windows error %1").arg(error);
            return identity;
        }
        identity.exists = true;
        identity.size = qint64((quint64(data.nFileSizeHigh) << 32) | data.nFileSizeLow);
        identity.modified = ticks(data.ftLastWriteTime);
        identity.changed = ticks(data.ftCreationTime);
        FILETIME now {};
        GetSystemTimeAsFileTime(&now);
        identity.settled = ticks(now) > qMax(identity.modified, identity.changed);
        // File times count 100 ns.
        identity.quietMs = qMax<qint64>(0, (ticks(now) - identity.modified) / 10000);
        return identity;
    }
};

} // namespace

FileStat *FileStat::createPlatform()
{
    return new WindowsFileStat;
}
