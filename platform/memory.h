// Memory allocation behind one indirection so tests can make an allocation fail on purpose.
#pragma once

#include <cstddef>

// malloc's contract: a block of at least size bytes, or null when none can be had.
void* allocateMemory(std::size_t size);
void releaseMemory(void* block);

// Tests only: the n-th allocateMemory call from now (1 = the next) returns null; 0 disarms.
void failAllocationForTest(unsigned n);

// Tests only: the number of blocks that allocateMemory handed out and releaseMemory has not taken back.
long liveAllocationsForTest();
