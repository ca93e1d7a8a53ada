// Counts the heap blocks that loaded plug-ins take from the C runtime and
// have not given back. The host ends a failing call with longjmp, which runs
// no destructor: a gateway that held C++-owned memory when it reported an
// error would leak it, and this count would show it.
#ifndef WINDOWS_LOADER_HEAP_WATCH_H
#define WINDOWS_LOADER_HEAP_WATCH_H

#include <windows.h>

#include <string>

// Redirects the module's imports of malloc, calloc, realloc and free from
// msvcrt.dll through counting wrappers. Returns how many imports were
// redirected (a plug-in built with its own C++ runtime has at least malloc
// and free).
int watchHeapOf(HMODULE module);

// Blocks taken by the watched modules and not yet freed.
long liveHeapBlocks();

#endif  // WINDOWS_LOADER_HEAP_WATCH_H
