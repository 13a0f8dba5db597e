#include "system/AutostartRegistration.h"

#include "system/common_functions.h"

#include <QCoreApplication>

namespace {

// An entry in the user's XDG autostart folder, named after the application.
class XdgAutostartRegistration : public AutostartRegistration
{
public:
    bool isRegistered() override
    {
        return isAutostartRegistration(location(), QCoreApplication::applicationFilePath());
    }

    StartupChange apply(bool on) override
    {
        return applyAutostartEntry(location(), QCoreApplication::applicationFilePath(), on);
    }

    // Read each time: the folder follows XDG_CONFIG_HOME.
    QString location() const override
    {
        return autostartEntryPath(QCoreApplication::applicationName());
    }
};

} // namespace

AutostartRegistration *AutostartRegistration::createPlatform()
{
    return new XdgAutostartRegistration;
}
