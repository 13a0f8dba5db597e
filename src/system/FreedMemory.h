#pragma once

// Gives the heap's free pages back to the system, so that a program that
// waits in the tray for hours holds only what it uses. The C library keeps
// freed memory for later allocations otherwise.
void returnFreedMemory();
