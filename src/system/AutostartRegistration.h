#pragma once

#include "system/PlatformSeam.h"

#include <QString>

// What a change of the registration did.
enum class StartupChange {
    Kept,      // this executable was registered and stays registered
    Removed,   // this executable's registration was removed
    Written,   // there was none (or another program's): this executable's was written
    LeftAlone, // there was none (or another program's) and none was asked for
    Failed,    // writing or removing the registration failed
};

// Where the desktop learns to start this executable when the user logs on: a
// value under the per-user Run key on Windows, an XDG autostart entry
// elsewhere. setStartup (common_functions.h) is the entry point that logs.
class AutostartRegistration : public PlatformSeam<AutostartRegistration>
{
public:
    virtual ~AutostartRegistration() = default;

    // Whether the registration names this executable now.
    virtual bool isRegistered() = 0;
    // Registers this executable (true) or removes its registration (false);
    // another program's registration under the same name is replaced by a
    // registration and left alone by a removal.
    virtual StartupChange apply(bool on) = 0;
    // The registration's place, for log lines: the Run key value or the entry file.
    virtual QString location() const = 0;

private:
    friend class PlatformSeam<AutostartRegistration>;
    static AutostartRegistration *createPlatform();
};
