#include "platform/memory.h"

#include <atomic>
#include <cstdlib>

namespace {
// Both constant-initialised, so usable during static initialisation too.
std::atomic<unsigned> failCountdown{0};  // 0: disarmed; n: the n-th call from now fails
std::atomic<long> liveBlocks{0};

// True when this call is the one the test asked to fail.
bool takeInjectedFailure() {
  unsigned n = failCountdown.load();
  while (n != 0) {
    if (failCountdown.compare_exchange_weak(n, n - 1)) return n == 1;
  }
  return false;
}
}  // namespace

void* allocateMemory(std::size_t size) {
  if (takeInjectedFailure()) return nullptr;
  void* block = std::malloc(size);
  if (block) ++liveBlocks;
  return block;
}

void releaseMemory(void* block) {
  if (!block) return;
  --liveBlocks;
  std::free(block);
}

void failAllocationForTest(unsigned n) { failCountdown.store(n); }

long liveAllocationsForTest() { return liveBlocks.load(); }
