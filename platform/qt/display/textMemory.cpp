#include "platform/qt/display/textMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace {

constexpr std::size_t hugePage = std::size_t{2} << 20;
// Below this a block comes from the heap: a few huge pages would be more than small texts need.
constexpr std::size_t mappedFrom = std::size_t{8} << 20;

std::size_t roundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

// n bytes mapped at a multiple of the huge page size, so that every page of them can be huge, and
// marked for huge pages; where the address space has no room for the alignment's slack, anywhere.
// Null when there is no room at all.
char* mapForText(std::size_t n) {
  char* block = nullptr;
  void* p = mmap(nullptr, n + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p != MAP_FAILED) {
    const auto start = reinterpret_cast<std::uintptr_t>(p);
    const std::uintptr_t aligned = roundUp(start, hugePage);
    if (aligned > start) munmap(p, aligned - start);
    if (start + hugePage > aligned) munmap(reinterpret_cast<void*>(aligned + n), start + hugePage - aligned);
    block = reinterpret_cast<char*>(aligned);
  } else {
    p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    block = static_cast<char*>(p);
  }
  // Where the kernel gives no huge pages, the block simply has small ones.
  madvise(block, n, MADV_HUGEPAGE);
  return block;
}

// The block set aside, handed from the text that went to the next one that comes.
std::mutex setAsideLock;
TextMemory setAsideBlock;

}  // namespace

TextMemory::TextMemory(TextMemory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      capacity_(std::exchange(other.capacity_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

TextMemory& TextMemory::operator=(TextMemory&& other) noexcept {
  if (this != &other) {
    release();
    data_ = std::exchange(other.data_, nullptr);
    capacity_ = std::exchange(other.capacity_, 0);
    mapped_ = std::exchange(other.mapped_, false);
  }
  return *this;
}

void TextMemory::grow(std::size_t capacity) {
  if (capacity <= capacity_) return;
  if (capacity < mappedFrom) {
    char* grown = static_cast<char*>(std::realloc(data_, capacity));
    if (grown == nullptr) throw std::bad_alloc();
    data_ = grown;
    capacity_ = capacity;
    return;
  }
  if (!mapped_) {
    TextMemory kept = takeSetAsideUpTo(2 * capacity);
    if (kept.data_ != nullptr) {
      if (capacity_ != 0) std::memcpy(kept.data_, data_, capacity_);
      std::swap(*this, kept);
      if (capacity <= capacity_) return;
    }
  }
  capacity = roundUp(capacity, hugePage);
  char* block = mapForText(capacity);
  if (block == nullptr) {
    takeSetAside();  // its room may be what is missing
    block = mapForText(capacity);
  }
  if (block == nullptr) {
    // No room for both at once: the kernel can still grow a mapped block by moving its pages.
    void* moved = mapped_ ? mremap(data_, capacity_, capacity, MREMAP_MAYMOVE) : MAP_FAILED;
    if (moved == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<char*>(moved);
    capacity_ = capacity;
    return;
  }
  if (mapped_) {
    // The pages move into the new block's start, huge ones whole: no byte is copied.
    if (mremap(data_, capacity_, capacity_, MREMAP_MAYMOVE | MREMAP_FIXED, block) == MAP_FAILED) {
      munmap(block, capacity);
      throw std::bad_alloc();
    }
  } else {
    if (capacity_ != 0) std::memcpy(block, data_, capacity_);
    std::free(data_);
  }
  data_ = block;
  capacity_ = capacity;
  mapped_ = true;
}

TextMemory TextMemory::setAside() noexcept {
  if (!mapped_) {
    release();
    return {};
  }
  markUnneeded(data_, capacity_);
  const std::lock_guard<std::mutex> hold(setAsideLock);
  std::swap(*this, setAsideBlock);
  TextMemory before(std::move(*this));
  return before;
}

TextMemory TextMemory::takeSetAside() noexcept { return takeSetAsideUpTo(static_cast<std::size_t>(-1)); }

TextMemory TextMemory::takeSetAsideUpTo(std::size_t capacity) noexcept {
  const std::lock_guard<std::mutex> hold(setAsideLock);
  if (setAsideBlock.capacity_ > capacity) return {};
  return std::move(setAsideBlock);
}

void TextMemory::release() noexcept {
  if (mapped_) {
    munmap(data_, capacity_);
  } else {
    std::free(data_);
  }
  data_ = nullptr;
  capacity_ = 0;
  mapped_ = false;
}

namespace {

// madvise over the whole pages within [begin, begin + n); what it says is advice, and where the
// kernel cannot follow it nothing changes.
void adviseWholePages(char* begin, std::size_t n, int advice) {
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) & ~(page - 1);
  const std::uintptr_t last = (reinterpret_cast<std::uintptr_t>(begin) + n) & ~(page - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, advice);
}

}  // namespace

// Where this fails, the writer faults the pages in itself.
void prefaultForWriting(char* begin, std::size_t n) { adviseWholePages(begin, n, MADV_POPULATE_WRITE); }

void markUnneeded(char* begin, std::size_t n) { adviseWholePages(begin, n, MADV_FREE); }
