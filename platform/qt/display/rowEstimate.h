// Under word wrap, the screen rows of each line estimated from its length, summed by blocks of
// lines: an edit estimates again only the lines of the blocks it touched, and a look-up walks the
// blocks and one block's lines, never the whole text. Plain C++, private to the layer.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "platform/qt/display/textBuffer.h"

class RowEstimate {
 public:
  // Every line of text estimated at charsPerRow characters a row.
  void build(const TextBuffer& text, double charsPerRow);
  // After text changed as changed says, since the last build or update.
  void update(const TextBuffer& text, TextBuffer::ChangedLines changed);
  void clear() { blocks_.clear(); }
  bool empty() const { return blocks_.empty(); }
  double charsPerRow() const { return charsPerRow_; }

  // The rows of a line, or of a stretch of a line, of so many bytes: at least one.
  std::size_t rowsOf(std::size_t bytes) const;
  std::size_t rowsOfLine(const TextBuffer& text, std::size_t line) const {
    return rowsOf(text.lineEnd(line) - text.lineStart(line));
  }
  std::size_t rows() const { return rows_; }
  std::size_t rowsBefore(const TextBuffer& text, std::size_t line) const;
  // The line that holds row (the last line for a row past the end), and the rows before that line.
  std::pair<std::size_t, std::size_t> lineOfRow(const TextBuffer& text, std::size_t row) const;

 private:
  struct Block {
    std::size_t lines;
    std::size_t rows;
  };
  // Blocks for lines [from, to) of text, put in place of blocks_[at, end).
  void estimate(const TextBuffer& text, std::size_t from, std::size_t to, std::size_t at, std::size_t end);

  std::vector<Block> blocks_;
  std::size_t lines_ = 0;
  std::size_t rows_ = 0;
  double charsPerRow_ = 1;
};
