// The display's text: bytes in a gap buffer with an index of line starts. "\n" is the one line end
// held; a line is the bytes between two of them. Plain C++, private to the layer.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/qt/display/textMemory.h"

class TextBuffer {
 public:
  TextBuffer() = default;
  // Takes the text without allocating; other is left fit only to be destroyed or assigned to.
  TextBuffer(TextBuffer&& other) noexcept : starts_(std::move(other.starts_)) {
    std::swap(data_, other.data_);
    std::swap(gapStart_, other.gapStart_);
    std::swap(gapEnd_, other.gapEnd_);
    std::swap(longest_, other.longest_);
  }
  TextBuffer& operator=(TextBuffer&& other) noexcept {
    TextBuffer old(std::move(other));
    swap(old);
    return *this;
  }
  ~TextBuffer() { releaseMemory(); }
  void swap(TextBuffer& other) noexcept;

  std::size_t size() const { return data_.capacity() - (gapEnd_ - gapStart_); }
  bool empty() const { return size() == 0; }
  char at(std::size_t pos) const { return data_.get()[pos < gapStart_ ? pos : pos + gapEnd_ - gapStart_]; }
  // len bytes from pos (both clamped to the text).
  std::string slice(std::size_t pos, std::size_t len) const;
  void appendTo(std::string& out, std::size_t pos, std::size_t len) const;

  // Lines, counted from 0; there is always at least one, the last one maybe empty.
  std::size_t lineCount() const { return starts_.size(); }
  std::size_t lineStart(std::size_t line) const { return starts_[line]; }
  // Where the line's text ends: before its "\n", or at the end of the text.
  std::size_t lineEnd(std::size_t line) const { return line + 1 < starts_.size() ? starts_[line + 1] - 1 : size(); }
  std::size_t lineOf(std::size_t pos) const;
  // At least the length of the longest line in bytes (an erase does not shrink it).
  std::size_t longestLine() const { return longest_; }

  // The lines changed since the last take: the lines before first and the last keptAtEnd lines are
  // the same as then (the latter maybe moved). Nothing changed when first is npos.
  struct ChangedLines {
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    std::size_t first = npos;
    std::size_t keptAtEnd = npos;
  };
  ChangedLines takeChangedLines() { return std::exchange(changed_, ChangedLines{}); }

  // bytes must hold "\n" as their only line end. Fails as a whole: when memory runs short it throws
  // std::bad_alloc and the text stays as it was.
  void insert(std::size_t pos, const char* bytes, std::size_t n);
  // Room for n bytes at pos, for the caller to write text there (a file read straight in) and take
  // it in with insertWritten; the room lasts until the next change. Throws std::bad_alloc, changing
  // nothing, when memory runs short.
  char* roomAt(std::size_t pos, std::size_t n);
  // The n bytes just written at roomAt(pos, ...) become text, as insert puts them.
  void insertWritten(std::size_t pos, std::size_t n);
  // The line index the text would have with n bytes written at roomAt(pos, ...) taken in, and its
  // longest line, worked out ahead, also on another thread while nothing changes the text (it only
  // reads). lineStarts are the line starts of the n bytes as a text of their own (0, then the offset
  // just after each "\n"); into an empty text they are the index. Throws std::bad_alloc.
  struct Index {
    std::vector<std::size_t> starts;
    std::size_t longest = 0;
    std::size_t line = 0;       // the line the bytes go into
    std::size_t keptAtEnd = 0;  // the lines behind it, the same but moved
  };
  Index indexWith(std::size_t pos, std::size_t n, std::vector<std::size_t>&& lineStarts) const;
  // Takes the n bytes in with the index worked out for them: no work for the lines around them.
  void insertIndexed(std::size_t n, Index&& index) noexcept;
  // The room as it stands, for making its memory ready (not its contents: they are not the text).
  char* spareRoom() const { return data_.get() + gapStart_; }
  std::size_t spareBytes() const { return gapEnd_ - gapStart_; }
  void erase(std::size_t pos, std::size_t n);
  void clear();
  // The block and line index of a big text gone, set aside for the next one (see textMemory.h), are
  // let go.
  static void dropSetAside() noexcept;
  // The line index set aside, empty but with room for lines line starts, if it has about that much;
  // else an empty index.
  static std::vector<std::size_t> takeSetAsideIndex(std::size_t lines) noexcept;
  // Room for extra more bytes. A big text grows in place of its pages, without a copy.
  void reserve(std::size_t extra);
  // Moves the room toward pos, at most maxBytes of text at a time, so that a move of a big text can
  // be cut into short steps; true once the room stands at pos.
  bool moveRoomToward(std::size_t pos, std::size_t maxBytes);

 private:
  void moveGap(std::size_t pos);
  void releaseMemory() noexcept;
  void noteChanged(std::size_t first, std::size_t keptAtEnd);
  TextMemory data_;
  std::size_t gapStart_ = 0;
  std::size_t gapEnd_ = 0;
  std::vector<std::size_t> starts_{0};
  std::size_t longest_ = 0;
  ChangedLines changed_;
};
