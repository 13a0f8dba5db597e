#include "system/Compositor.h"

#include <memory>

namespace {

Compositor *installedCompositor = nullptr;

} // namespace

Compositor *Compositor::instance()
{
    if (installedCompositor)
        return installedCompositor;
    // Created on first use and kept for the life of the process.
    static const std::unique_ptr<Compositor> platform(createPlatform());
    return platform.get();
}

void Compositor::setInstance(Compositor *compositor)
{
    installedCompositor = compositor;
}
