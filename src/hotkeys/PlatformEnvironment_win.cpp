#include "hotkeys/PlatformEnvironment.h"

#include <QGuiApplication>

namespace {

// Windows has a single platform plugin and nothing to choose.
class WinPlatformEnvironment : public PlatformEnvironment
{
public:
    void prepare() override
    {
        // The scale the user set for the screen (125 %, 150 %, ...) is the
        // window's, unrounded.
        QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    }
    void settle() override {}
};

} // namespace

PlatformEnvironment *PlatformEnvironment::createPlatform()
{
    return new WinPlatformEnvironment;
}
