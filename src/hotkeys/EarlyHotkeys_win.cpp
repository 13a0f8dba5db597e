#include "hotkeys/EarlyHotkeys.h"

// RegisterHotKey answers for the window's thread only: the keys register as
// the window builds them.
EarlyHotkeys *EarlyHotkeys::createPlatform()
{
    return new EarlyHotkeys;
}

bool EarlyHotkeys::beforeApplication(int, char **)
{
    return false;
}
