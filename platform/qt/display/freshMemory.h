// Memory that a big text is about to be written into, made ready beforehand: the page faults then
// happen on the thread that asks for it, not on the one that writes.
#pragma once

#include <cstddef>

// Faults the whole pages within [begin, begin + n) in for writing; their contents do not change.
// Does nothing where the kernel cannot. No huge pages: growing a block of them later (a report put in
// above kept results) stalls the window's thread in the kernel.
void prefaultForWriting(char* begin, std::size_t n);
