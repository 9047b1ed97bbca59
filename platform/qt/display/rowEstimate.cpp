#include "platform/qt/display/rowEstimate.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::size_t blockLines = 256;  // lines a block is cut to; a block holds up to twice as many

}  // namespace

std::size_t RowEstimate::rowsOf(std::size_t bytes) const {
  return std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(static_cast<double>(bytes) / charsPerRow_)));
}

void RowEstimate::build(const TextBuffer& text, double charsPerRow) {
  charsPerRow_ = std::max(1.0, charsPerRow);
  blocks_.clear();
  lines_ = rows_ = 0;
  estimate(text, 0, text.lineCount(), 0, 0);
}

void RowEstimate::estimate(const TextBuffer& text, std::size_t from, std::size_t to, std::size_t at,
                           std::size_t end) {
  for (std::size_t i = at; i < end; ++i) {
    lines_ -= blocks_[i].lines;
    rows_ -= blocks_[i].rows;
  }
  std::vector<Block> fresh;
  for (std::size_t line = from; line < to;) {
    // Cut into whole blocks; a rest shorter than a block goes with the last one.
    const std::size_t left = to - line;
    const std::size_t n = left < 2 * blockLines ? left : blockLines;
    Block b{n, 0};
    for (std::size_t l = line; l < line + n; ++l) b.rows += rowsOfLine(text, l);
    fresh.push_back(b);
    lines_ += b.lines;
    rows_ += b.rows;
    line += n;
  }
  const auto first = blocks_.begin() + static_cast<std::ptrdiff_t>(at);
  blocks_.insert(blocks_.erase(first, blocks_.begin() + static_cast<std::ptrdiff_t>(end)), fresh.begin(), fresh.end());
}

void RowEstimate::update(const TextBuffer& text, TextBuffer::ChangedLines changed) {
  if (changed.first == TextBuffer::ChangedLines::npos) return;
  const std::size_t now = text.lineCount();
  if (blocks_.empty() || (changed.first == 0 && changed.keptAtEnd == 0)) {
    build(text, charsPerRow_);
    return;
  }
  // The changed lines, at least one, in the old numbering: [first, oldEnd).
  const std::size_t first = std::min({changed.first, lines_ - 1, now - 1});
  const std::size_t kept = std::min({changed.keptAtEnd, lines_ - first - 1, now - first - 1});
  const std::size_t oldEnd = lines_ - kept;
  // The blocks that hold them, and a small neighbour, estimated again as one run of lines.
  std::size_t at = 0;
  std::size_t from = 0;
  while (from + blocks_[at].lines <= first) from += blocks_[at++].lines;
  std::size_t end = at;
  std::size_t to = from;
  while (to < oldEnd || (to - from < blockLines / 2 && end < blocks_.size())) to += blocks_[end++].lines;
  estimate(text, from, to + now - lines_, at, end);
}

std::size_t RowEstimate::rowsBefore(const TextBuffer& text, std::size_t line) const {
  std::size_t rows = 0;
  std::size_t start = 0;
  for (const Block& b : blocks_) {
    if (start + b.lines > line) break;
    start += b.lines;
    rows += b.rows;
  }
  for (; start < line && start < lines_; ++start) rows += rowsOfLine(text, start);
  return rows;
}

std::pair<std::size_t, std::size_t> RowEstimate::lineOfRow(const TextBuffer& text, std::size_t row) const {
  std::size_t rows = 0;
  std::size_t line = 0;
  for (const Block& b : blocks_) {
    if (rows + b.rows > row) {
      for (const std::size_t end = line + b.lines; line + 1 < end; ++line) {
        const std::size_t here = rowsOfLine(text, line);
        if (rows + here > row) break;
        rows += here;
      }
      return {line, rows};
    }
    rows += b.rows;
    line += b.lines;
  }
  // Past the end: the last line.
  return {lines_ - 1, rows_ - rowsOfLine(text, lines_ - 1)};
}
