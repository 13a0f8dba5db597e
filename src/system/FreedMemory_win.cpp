#include "system/FreedMemory.h"

#include <windows.h>

void returnFreedMemory()
{
    // Merges the free blocks and decommits what it can of the process heap.
    HeapCompact(GetProcessHeap(), 0);
    // Then what Windows does to a minimised window's program, as tray programs
    // do when they are put away: the working set is emptied, and its pages
    // wait on the standby list, coming back on their next touch.
    SetProcessWorkingSetSize(GetCurrentProcess(), static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
}

void releaseStartUpPages(std::initializer_list<const char *>)
{
    // Windows is given the whole working set back when the window is
    // hidden; nothing goes before.
}
