#include "system/PlatformFiles.h"

#include <memory>

const PlatformFiles *PlatformFiles::instance()
{
    // Created on first use and kept for the life of the process.
    static const std::unique_ptr<PlatformFiles> platform(createPlatform());
    return platform.get();
}
