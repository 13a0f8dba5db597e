#include "app/InstanceChannel.h"

#include <QLocalSocket>

namespace {

// The pipe is made with QLocalServer::UserAccessOption: its access list lets
// only this user connect, so every peer that got through is the user's own.
class WinInstanceChannel : public InstanceChannel
{
public:
    QString serverName(const QString &key) override { return QStringLiteral("pellora-") + key; }
    bool peerIsSameUser(QLocalSocket *) override { return true; }
};

} // namespace

InstanceChannel *InstanceChannel::createPlatform()
{
    return new WinInstanceChannel;
}
