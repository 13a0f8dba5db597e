#include "hotkeys/PlatformEnvironment.h"

#include <memory>

PlatformEnvironment *PlatformEnvironment::instance()
{
    // Created on first use, before the application object, and kept for the
    // life of the process.
    static const std::unique_ptr<PlatformEnvironment> platform(createPlatform());
    return platform.get();
}
