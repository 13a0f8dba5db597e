#include "system/PlatformShell.h"

#include <memory>

namespace {

PlatformShell *installedShell = nullptr;

} // namespace

PlatformShell *PlatformShell::instance()
{
    if (installedShell)
        return installedShell;
    // Created on first use and kept for the life of the process.
    static const std::unique_ptr<PlatformShell> platform(createPlatform());
    return platform.get();
}

void PlatformShell::setInstance(PlatformShell *shell)
{
    installedShell = shell;
}
