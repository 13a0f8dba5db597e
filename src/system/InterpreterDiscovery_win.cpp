#include "system/InterpreterDiscovery.h"

namespace {

// ";"-separated entries; an installation's folder has a "Scripts" child.
class WindowsInterpreterDiscovery : public InterpreterDiscovery
{
public:
    void discover(const QString &searchPath) override { discoverWindowsInterpreters(searchPath); }
};

} // namespace

InterpreterDiscovery *InterpreterDiscovery::createPlatform()
{
    return new WindowsInterpreterDiscovery;
}
