#pragma once

// Gives the heap's free pages back to the system, so that a program that
// waits in the tray for hours holds only what it uses (the C library keeps
// freed memory for later allocations otherwise), and lets go of the pages it
// can have back for free on their next touch, as Windows does for a program
// put away. Called once the window is hidden, not on a timer.
void returnFreedMemory();
