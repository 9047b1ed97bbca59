/*
 * Has the kernel map a range's pages writable ahead of use, rounding the range inward so that no
 * page shared with neighbouring memory is touched.
 */
#include "platform/qt/display/freshMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

void prefaultForWriting(char* begin, std::size_t n) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  // With 4096-byte pages, begin at 5000 and n 10000 give 8192 to 12288, one page.
  const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) & ~(page - 1);
  const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(begin) + n) & ~(page - 1);
  if (last <= first) return;
  // Where this fails, the writer faults the pages in itself.
  madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
}
