#include "system/InterpreterDiscovery.h"

namespace {

// ":"-separated entries; the first python3, else python, that can be run.
class XdgInterpreterDiscovery : public InterpreterDiscovery
{
public:
    void discover(const QString &searchPath) override { discoverLinuxInterpreters(searchPath); }
};

} // namespace

InterpreterDiscovery *InterpreterDiscovery::createPlatform()
{
    return new XdgInterpreterDiscovery;
}
