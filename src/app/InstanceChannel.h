#pragma once

#include "system/PlatformSeam.h"

#include <QString>
#include <QtGlobal>

// Where the running copy listens for later starts, and who may talk to it:
// only the user's own processes, through a name no other user can take first.
class InstanceChannel : public PlatformSeam<InstanceChannel>
{
public:
    virtual ~InstanceChannel() = default;

    // The name to listen on and connect to for the configuration with this key
    // (a short hash of its path).
    virtual QString serverName(const QString &key) = 0;

    // True when the process at the other end of a connection (a later start
    // for the running copy, the running copy for a later start) runs as this
    // process's user. `descriptor`: the connection's socket (Linux) or pipe
    // handle (Windows).
    virtual bool peerIsSameUser(qintptr descriptor) = 0;

private:
    friend class PlatformSeam<InstanceChannel>;
    static InstanceChannel *createPlatform();
};
