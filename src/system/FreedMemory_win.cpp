#include "system/FreedMemory.h"

#include <windows.h>

void returnFreedMemory()
{
    // Merges the free blocks and decommits what it can of the process heap.
    HeapCompact(GetProcessHeap(), 0);
}
