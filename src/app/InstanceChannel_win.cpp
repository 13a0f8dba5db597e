#include "app/InstanceChannel.h"

#include "system/Log.h"

#include <QByteArray>

#include <windows.h>

namespace {

// The user a process runs as (its token's user), as raw bytes of the SID;
// empty when the process cannot be asked.
QByteArray processUser(HANDLE process)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token))
        return QByteArray();
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    QByteArray buffer(int(size), '\0');
    QByteArray sid;
    if (size && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        const PSID user = reinterpret_cast<TOKEN_USER *>(buffer.data())->User.Sid;
        if (IsValidSid(user))
            sid = QByteArray(static_cast<const char *>(user), int(GetLengthSid(user)));
    }
    CloseHandle(token);
    return sid;
}

// Pipe names are one namespace for the whole machine, so another user's
// process could hold the name first: both ends check who is at the other one.
// The pipe's access list (QLocalServer::UserAccessOption) already lets only
// this user connect to the running copy.
class WinInstanceChannel : public InstanceChannel
{
public:
    QString serverName(const QString &key) override { return QStringLiteral("pellora-") + key; }

    bool peerIsSameUser(qintptr descriptor) override
    {
        const HANDLE pipe = reinterpret_cast<HANDLE>(descriptor);
        DWORD flags = 0;
        ULONG peer = 0;
        if (!GetNamedPipeInfo(pipe, &flags, nullptr, nullptr, nullptr)
            || !((flags & PIPE_SERVER_END) ? GetNamedPipeClientProcessId(pipe, &peer)
                                           : GetNamedPipeServerProcessId(pipe, &peer))) {
            LOG_WARNING("failed to find the process at the other end of the pipe: error %lu", GetLastError());
            return false;
        }
        if (peer == GetCurrentProcessId())
            return true;
        const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, peer);
        if (!process)
            return false;
        const QByteArray user = processUser(process);
        CloseHandle(process);
        static const QByteArray own = processUser(GetCurrentProcess());
        return !own.isEmpty() && user == own;
    }
};

} // namespace

InstanceChannel *InstanceChannel::createPlatform()
{
    return new WinInstanceChannel;
}
