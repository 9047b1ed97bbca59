/*
 * Keeps the text in one block with a movable gap, so an edit moves only the bytes between the old
 * gap and the new place. An insertion goes through roomAt, which brings the gap to the position;
 * the bytes are written into it, and insertWritten or insertIndexed then takes them in by
 * advancing gapStart_. The line index holds logical offsets, which do not count the gap, so moving
 * the gap leaves it alone. Big line indexes are handed from one buffer to the next through a
 * static vector under a mutex.
 */
#include "platform/qt/display/textBuffer.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

void TextBuffer::swap(TextBuffer& other) noexcept {
  std::swap(data_, other.data_);
  std::swap(gapStart_, other.gapStart_);
  std::swap(gapEnd_, other.gapEnd_);
  std::swap(starts_, other.starts_);
  std::swap(longest_, other.longest_);
  changed_ = other.changed_ = {0, 0};  // each now holds another text
}

// Merges with what is already noted: (5, 4) followed by (2, 7) leaves (2, 4), which covers both
// edits. The npos defaults give way to the first note.
void TextBuffer::noteChanged(std::size_t first, std::size_t keptAtEnd) {
  changed_.first = std::min(changed_.first, first);
  changed_.keptAtEnd = std::min(changed_.keptAtEnd, keptAtEnd);
}

std::string TextBuffer::slice(std::size_t pos, std::size_t len) const {
  std::string out;
  appendTo(out, pos, len);
  return out;
}

void TextBuffer::appendTo(std::string& out, std::size_t pos, std::size_t len) const {
  const std::size_t total = size();
  if (pos > total) pos = total;
  // Compared by subtraction, since pos + len could overflow when a caller passes a huge len for
  // "to the end".
  if (len > total - pos) len = total - pos;
  const std::size_t end = pos + len;
  if (pos < gapStart_) out.append(data_.get() + pos, std::min(end, gapStart_) - pos);
  if (end > gapStart_) {
    const std::size_t from = std::max(pos, gapStart_);
    out.append(data_.get() + from + (gapEnd_ - gapStart_), end - from);
  }
}

std::size_t TextBuffer::lineOf(std::size_t pos) const {
  return static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), pos) - starts_.begin()) - 1;
}

// Only the bytes between the two places move, to the other side of the gap. With the gap at [4,
// 8), a move to 1 shifts 3 bytes to offset 5 and leaves the gap at [1, 5).
void TextBuffer::moveGap(std::size_t pos) {
  char* d = data_.get();
  if (pos < gapStart_) {
    const std::size_t n = gapStart_ - pos;
    std::memmove(d + gapEnd_ - n, d + pos, n);
    gapStart_ -= n;
    gapEnd_ -= n;
  } else if (pos > gapStart_) {
    const std::size_t n = pos - gapStart_;
    std::memmove(d + gapStart_, d + gapEnd_, n);
    gapStart_ += n;
    gapEnd_ += n;
  }
}

void TextBuffer::reserve(std::size_t extra) {
  if (gapEnd_ - gapStart_ >= extra) return;
  const std::size_t tail = data_.capacity() - gapEnd_;
  data_.grow(size() + extra);
  const std::size_t capacity = data_.capacity();
  // The bytes behind the gap go to the end of the grown block; they are still at the old gapEnd_,
  // which therefore changes only afterwards.
  std::memmove(data_.get() + capacity - tail, data_.get() + gapEnd_, tail);
  gapEnd_ = capacity - tail;
}

bool TextBuffer::moveRoomToward(std::size_t pos, std::size_t maxBytes) {
  pos = std::min(pos, size());
  if (pos < gapStart_) {
    moveGap(gapStart_ - std::min(gapStart_ - pos, maxBytes));
  } else if (pos > gapStart_) {
    moveGap(gapStart_ + std::min(pos - gapStart_, maxBytes));
  }
  // A distance of 10 with maxBytes 4 takes three calls, moving 4, 4 and 2 bytes; the text reads
  // the same between them.
  return gapStart_ == pos;
}

char* TextBuffer::roomAt(std::size_t pos, std::size_t n) {
  pos = std::min(pos, size());
  // An eighth to spare: typing and small pastes do not move the whole text each time.
  if (gapEnd_ - gapStart_ < n) reserve(n + size() / 8 + 4096);
  moveGap(pos);
  return data_.get() + gapStart_;
}

void TextBuffer::insert(std::size_t pos, const char* bytes, std::size_t n) {
  if (n == 0) return;
  // bytes must not point into this buffer: roomAt can shift the text, or move it to a grown block,
  // before the copy.
  std::memcpy(roomAt(pos, n), bytes, n);
  insertWritten(pos, n);
}

void TextBuffer::insertWritten(std::size_t pos, std::size_t n) {
  if (n == 0) return;
  pos = std::min(pos, size());
  // Read from the gap's start, not from pos, so the gap must still stand where roomAt put it.
  const char* const bytes = data_.get() + gapStart_;
  const std::size_t breaks = static_cast<std::size_t>(std::count(bytes, bytes + n, '\n'));
  // The index's room first, so that nothing has changed when there is no memory for it.
  if (starts_.capacity() < starts_.size() + breaks) {
    starts_.reserve(std::max(starts_.size() + breaks, starts_.size() + starts_.size() / 2));
  }
  gapStart_ += n;

  const std::size_t line = lineOf(pos);
  noteChanged(line, starts_.size() - 1 - line);
  // A start equal to pos stays, as the new bytes join that line. With starts {0, 3, 7}, "a\nb" put
  // in at 4 moves 7 to 10 and adds 6: {0, 3, 6, 10}.
  for (auto it = starts_.begin() + static_cast<std::ptrdiff_t>(line) + 1; it != starts_.end(); ++it) *it += n;
  if (breaks != 0) {
    auto at = starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(line) + 1, breaks, 0);
    const char* const end = bytes + n;
    for (const char* p = bytes; p < end; ++p) {
      p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
      if (!p) break;
      *at++ = pos + static_cast<std::size_t>(p + 1 - bytes);
    }
  }
  for (std::size_t i = line; i <= line + breaks; ++i) longest_ = std::max(longest_, lineEnd(i) - starts_[i]);
}

// Gives the same index as insertWritten would, but in a new vector. lineStarts must hold at least
// its leading 0, or the count of breaks wraps.
TextBuffer::Index TextBuffer::indexWith(std::size_t pos, std::size_t n, std::vector<std::size_t>&& lineStarts) const {
  pos = std::min(pos, size());
  const std::size_t line = lineOf(pos);
  const std::size_t breaks = lineStarts.size() - 1;
  Index index;
  index.line = line;
  index.keptAtEnd = starts_.size() - 1 - line;
  if (size() == 0) {
    index.starts = std::move(lineStarts);
  } else {
    index.starts.resize(starts_.size() + breaks);
    std::size_t* const to = index.starts.data();
    std::copy(starts_.begin(), starts_.begin() + static_cast<std::ptrdiff_t>(line) + 1, to);
    for (std::size_t i = 1; i <= breaks; ++i) to[line + i] = pos + lineStarts[i];
    for (std::size_t i = line + 1; i < starts_.size(); ++i) to[i + breaks] = starts_[i] + n;
  }
  const std::vector<std::size_t>& starts = index.starts;
  const std::size_t total = size() + n;
  index.longest = longest_;
  for (std::size_t i = line; i <= line + breaks; ++i) {
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] - 1 : total;
    index.longest = std::max(index.longest, end - starts[i]);
  }
  return index;
}

// Takes no position: the gap must stand where the bytes were written, and the text must be
// unchanged since indexWith. The former index goes back to the caller in index.
void TextBuffer::insertIndexed(std::size_t n, Index&& index) noexcept {
  noteChanged(index.line, index.keptAtEnd);
  gapStart_ += n;
  starts_.swap(index.starts);
  longest_ = index.longest;
}

void TextBuffer::erase(std::size_t pos, std::size_t n) {
  const std::size_t total = size();
  if (pos >= total) return;
  n = std::min(n, total - pos);
  if (n == 0) return;
  moveGap(pos);
  // The erased bytes are simply swallowed by the gap.
  gapEnd_ += n;
  // Lines that began inside the erased bytes go; later ones move back.
  const auto from = std::upper_bound(starts_.begin(), starts_.end(), pos);
  // A start at pos + n goes too, because the "\n" before it is erased. In "ab\ncd\n", erasing 1
  // byte at 2 turns {0, 3, 6} into {0, 5}.
  const auto to = std::upper_bound(from, starts_.end(), pos + n);
  noteChanged(static_cast<std::size_t>(from - starts_.begin()) - 1, static_cast<std::size_t>(starts_.end() - to));
  const auto kept = starts_.erase(from, to);
  for (auto it = kept; it != starts_.end(); ++it) *it -= n;
  const std::size_t line = lineOf(pos);  // joined with the next when a line end went
  longest_ = std::max(longest_, lineEnd(line) - starts_[line]);
}

namespace {

// The line index of a big text gone, set aside with its block for the next one.
constexpr std::size_t bigIndex = std::size_t{1} << 20;  // line starts
std::mutex setAsideIndexLock;
std::vector<std::size_t> setAsideIndex;

// Giving many pages back takes a while: a big block or line index goes on a thread of its own, and
// the thread that lets it go goes on.
void letGo(TextMemory&& block, std::vector<std::size_t>&& starts) noexcept {
  // Small ones are freed by the caller when its own objects end, which costs less than starting a
  // thread.
  if (block.capacity() < (std::size_t{16} << 20) && starts.capacity() < bigIndex) return;
  try {
    std::thread([block = std::move(block), starts = std::move(starts)] {}).detach();
  } catch (...) {
    // no thread: given back by the caller, with whatever the failed start left
  }
}

}  // namespace

void TextBuffer::releaseMemory() noexcept {
  // Set aside here and now, so that the next big text finds them.
  std::vector<std::size_t> indexBefore;
  if (starts_.capacity() >= bigIndex) {
    markUnneeded(reinterpret_cast<char*>(starts_.data()), starts_.capacity() * sizeof(std::size_t));
    const std::lock_guard<std::mutex> hold(setAsideIndexLock);
    indexBefore.swap(setAsideIndex);
    // This leaves starts_ empty, without even the first line, so clear must put the 0 back before
    // the buffer is used again.
    setAsideIndex.swap(starts_);
  }
  letGo(data_.setAside(), std::move(indexBefore));
}

std::vector<std::size_t> TextBuffer::takeSetAsideIndex(std::size_t lines) noexcept {
  const std::lock_guard<std::mutex> hold(setAsideIndexLock);
  std::vector<std::size_t> index;
  // The upper bound keeps a small text from holding a huge index: for 1,500,000 lines, a capacity
  // above 3,000,000 is left where it is.
  if (setAsideIndex.capacity() >= lines && setAsideIndex.capacity() <= 2 * lines) index.swap(setAsideIndex);
  index.clear();
  return index;
}

void TextBuffer::dropSetAside() noexcept {
  std::vector<std::size_t> index;
  {
    const std::lock_guard<std::mutex> hold(setAsideIndexLock);
    // Only swapped out under the lock; the freeing happens after it is released, so other threads
    // wait briefly.
    index.swap(setAsideIndex);
  }
  letGo(TextMemory::takeSetAside(), std::move(index));
}

void TextBuffer::clear() {
  releaseMemory();
  gapStart_ = gapEnd_ = 0;
  std::vector<std::size_t>{0}.swap(starts_);
  longest_ = 0;
  changed_ = {0, 0};
}
