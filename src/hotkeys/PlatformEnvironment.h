#pragma once

#include "system/PlatformSeam.h"

// The process environment the platform plugin reads. On X11 the program runs
// without the OpenGL integration that it does not use, and through XWayland
// on a Wayland session, since its hotkeys need X11.
class PlatformEnvironment : public PlatformSeam<PlatformEnvironment>
{
public:
    virtual ~PlatformEnvironment() = default;

    // Before the application object exists: the variables it will read, and
    // how the window's scale follows the screen's resolution.
    virtual void prepare() = 0;
    // Right after the application object is created: settles what prepare()
    // chose and takes back what the programs the keys launch must not
    // inherit.
    virtual void settle() = 0;

private:
    friend class PlatformSeam<PlatformEnvironment>;
    static PlatformEnvironment *createPlatform();
};
