#include "system/AutostartRegistration.h"

#include <memory>

namespace {

AutostartRegistration *installedRegistration = nullptr;

} // namespace

AutostartRegistration *AutostartRegistration::instance()
{
    if (installedRegistration)
        return installedRegistration;
    // Created on first use and kept for the life of the process.
    static const std::unique_ptr<AutostartRegistration> platform(createPlatform());
    return platform.get();
}

void AutostartRegistration::setInstance(AutostartRegistration *registration)
{
    installedRegistration = registration;
}
