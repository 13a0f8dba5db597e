#include "hotkeys/PlatformEnvironment.h"

namespace {

// Windows has a single platform plugin and nothing to choose.
class WinPlatformEnvironment : public PlatformEnvironment
{
public:
    void prepare() override {}
    void settle() override {}
};

} // namespace

PlatformEnvironment *PlatformEnvironment::createPlatform()
{
    return new WinPlatformEnvironment;
}
