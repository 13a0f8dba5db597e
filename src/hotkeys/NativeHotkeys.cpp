#include "hotkeys/NativeHotkeys.h"

namespace {
NativeHotkeys *installedInstance = nullptr;
}

NativeHotkeys *NativeHotkeys::instance()
{
    if (installedInstance)
        return installedInstance;
    // Created on first use, after the application object, and kept for the
    // life of the process: registrations outlive any single caller.
    static NativeHotkeys *const platform = createPlatform();
    return platform;
}

void NativeHotkeys::setInstance(NativeHotkeys *hotkeys)
{
    installedInstance = hotkeys;
}

int NativeHotkeys::registrationIdentifier(quint32 nativeKey, quint32 nativeFlags)
{
    return int(nativeKey ^ nativeFlags);
}

QString NativeHotkeys::reportedTrigger(quint32 nativeKey) const
{
    Q_UNUSED(nativeKey)
    return QString();
}
