#pragma once

#include <initializer_list>

// Gives the heap's free pages back to the system, so that a program that
// waits in the tray for hours holds only what it uses (the C library keeps
// freed memory for later allocations otherwise), and lets go of the pages it
// can have back for free on their next touch, as Windows does for a program
// put away. Called once the window is hidden, not on a timer.
void returnFreedMemory();

// What only starting up needed, let go of in one look at the mappings:
// - the resident pages of data files the program maps read-only (fonts, the
//   MIME and icon caches), not of code. Starting up reads far more of them
//   than a shown window touches again: the captions' face has its hinting
//   measured on reference glyphs spread over its whole file;
// - those of the libraries named (the start of their file names,
//   "libjpeg.so"), their code too, where the program used them only while it
//   started.
// What is used later comes back page by page from the page cache, at no cost
// but a minor fault. Called once the window is built, before its first paint.
void releaseStartUpPages(std::initializer_list<const char *> libraries);
