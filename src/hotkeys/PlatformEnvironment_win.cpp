#include "hotkeys/PlatformEnvironment.h"

void preparePlatformEnvironment()
{
    // Windows has a single platform plugin: nothing to choose.
}
