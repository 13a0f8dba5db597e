#include "system/Compositor.h"

namespace {

// Windows draws translucent (layered) windows itself, with or without the
// desktop window manager's composition.
class WindowsCompositor : public Compositor
{
public:
    bool isRunning() const override { return true; }
};

} // namespace

Compositor *Compositor::createPlatform()
{
    return new WindowsCompositor;
}
