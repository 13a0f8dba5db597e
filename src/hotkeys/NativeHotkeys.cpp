#include "hotkeys/NativeHotkeys.h"

namespace {
NativeHotkeys *installedInstance = nullptr;

NativeHotkeys::PressHandler &pressHandler()
{
    static NativeHotkeys::PressHandler handler;
    return handler;
}
} // namespace

void NativeHotkeys::setPressHandler(PressHandler handler)
{
    pressHandler() = std::move(handler);
}

void NativeHotkeys::deliverPress(quint32 nativeKey, quint32 nativeFlags)
{
    if (pressHandler())
        pressHandler()(nativeKey, nativeFlags);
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
    if (nativeKey > 0xFF || nativeFlags > 0xF)
        return -1;
    // The flags fill the low four bits, the key the eight above them: at most
    // 0xFFF. Names must never be shared: a second registration under a taken
    // name replaces the first (Wine) or releasing one by name may release the
    // other (Windows). Key XOR flags would share them, e.g. main 1 with
    // Alt+Ctrl and main 3 with Alt.
    return int((nativeKey << 4) | nativeFlags);
}

bool NativeHotkeys::confirmsRegistrations() const
{
    return true;
}

bool NativeHotkeys::available() const
{
    return true;
}

bool NativeHotkeys::heldElsewhere(quint32 nativeKey, quint32 nativeFlags)
{
    Q_UNUSED(nativeKey)
    Q_UNUSED(nativeFlags)
    return false;
}

bool NativeHotkeys::keypadNeedsNumLock() const
{
    return false;
}

bool NativeHotkeys::numLockOn()
{
    return true;
}

QString NativeHotkeys::reportedTrigger(quint32 nativeKey) const
{
    Q_UNUSED(nativeKey)
    return QString();
}
