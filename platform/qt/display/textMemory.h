// The memory a big text is held in. A block of some megabytes or more is mapped on its own in whole
// huge pages where the kernel gives them: a text of hundreds of megabytes is then faulted in a few
// hundred times, not a hundred thousand, and grows by moving its pages, never by copying them.
// Smaller blocks come from the heap. The block of a big text that goes can be set aside for the
// next big one (a new report replacing the old): pages the process holds need no clearing by the
// kernel, nor, in a virtual machine, fetching from its host, which fresh ones may need.
#pragma once

#include <cstddef>

class TextMemory {
 public:
  TextMemory() = default;
  TextMemory(TextMemory&& other) noexcept;
  TextMemory& operator=(TextMemory&& other) noexcept;
  TextMemory(const TextMemory&) = delete;
  TextMemory& operator=(const TextMemory&) = delete;
  ~TextMemory() { release(); }

  char* get() const { return data_; }
  std::size_t capacity() const { return capacity_; }
  // At least capacity bytes (maybe more), the bytes held so far kept at the start. Throws
  // std::bad_alloc when memory runs short, the block as it was.
  void grow(std::size_t capacity);
  void release() noexcept;
  // The block, if mapped, is kept aside for the next one of about its size, its bytes no longer
  // needed; the one kept aside before is returned for the caller to let go. Any other block goes.
  TextMemory setAside() noexcept;
  // The block kept aside, kept no longer: the caller lets go of it.
  static TextMemory takeSetAside() noexcept;

 private:
  // The block kept aside if it is no bigger than capacity: a much bigger one would hold its pages
  // for nothing.
  static TextMemory takeSetAsideUpTo(std::size_t capacity) noexcept;
  char* data_ = nullptr;
  std::size_t capacity_ = 0;
  bool mapped_ = false;
};

// Faults the whole pages within [begin, begin + n) in for writing; their contents do not change.
// Does nothing where the kernel cannot.
void prefaultForWriting(char* begin, std::size_t n);
// The whole pages within [begin, begin + n) may go to whoever needs memory, until written again:
// their contents are no longer needed. Those that stay are used again as they are.
void markUnneeded(char* begin, std::size_t n);
