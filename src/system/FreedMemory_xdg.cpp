#include "system/FreedMemory.h"

#include <malloc.h>

void returnFreedMemory()
{
    // Also the free pages between used ones, not only the heap's top.
    malloc_trim(0);
}
