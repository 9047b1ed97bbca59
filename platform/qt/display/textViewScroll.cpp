// Scrolling: the top row and its limits, the scroll bars (by lines, or by estimated rows under word
// wrap), and keeping the cursor on screen.
#include "platform/qt/display/textView.h"

#include <QFontMetricsF>
#include <QScrollBar>
#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Keeps the top row within the text and translates between it and the scroll bar. Under word wrap
// the bar counts estimated rows, so that the whole text need not be laid out; with more lines than
// this limit it counts lines. Moves change top_ or horizontal_ first and then update the bars,
// which clamp the top once more.
constexpr std::size_t maxLinesScrolledByRows = 100000;

}  // namespace

// Whole rows only; a row cut off at the bottom does not count.
int TextView::visibleRows() const { return std::max(1, viewport()->height() / rowHeight()); }

bool TextView::scrollsByRows() const { return wrap_ && edit_.text().lineCount() <= maxLinesScrolledByRows; }

const RowEstimate& TextView::rowEstimate() {
  const double charsPerRow = (viewport()->width() - 2 * margin) / QFontMetricsF(font()).averageCharWidth();
  if (rowEstimate_.empty() || std::max(1.0, charsPerRow) != rowEstimate_.charsPerRow()) {
    // The pending changes are taken and dropped: build() reads the whole text, so a later update()
    // must not apply them again.
    edit_.takeChangedLines();
    rowEstimate_.build(edit_.text(), charsPerRow);
  } else {
    rowEstimate_.update(edit_.text(), edit_.takeChangedLines());
  }
  return rowEstimate_;
}

// The sum is capped at the line's last estimated row, since real rows may outnumber the estimate:
// with 100 rows before and 3 estimated, row 4 gives 102, not 104, which would belong to a later
// line.
std::size_t TextView::scrollValueOf(const Row& top) {
  const RowEstimate& rows = rowEstimate();
  const TextBuffer& text = edit_.text();
  const std::size_t before = rows.rowsBefore(text, top.line);
  std::size_t value = before;
  const std::vector<std::size_t>& starts = stretchStarts(top.line);
  for (std::size_t i = 0; i < top.stretch; ++i) value += rows.rowsOf(starts[i + 1] - starts[i]);
  return std::min(value + static_cast<std::size_t>(top.row), before + rows.rowsOfLine(text, top.line) - 1);
}

// Walks the line's stretches by the same estimates as scrollValueOf, then limits the row to those
// really laid out, so a round trip may land on a neighbouring row.
TextView::Row TextView::topOfScrollValue(std::size_t value) {
  const RowEstimate& estimate = rowEstimate();
  const auto [line, before] = estimate.lineOfRow(edit_.text(), value);
  std::size_t rows = value - before;
  const std::vector<std::size_t>& starts = stretchStarts(line);
  std::size_t index = 0;
  for (; index + 1 < starts.size(); ++index) {
    const std::size_t here = estimate.rowsOf(starts[index + 1] - starts[index]);
    if (rows < here) break;
    rows -= here;
  }
  return {line, index, static_cast<int>(std::min<std::size_t>(rows, stretch(line, index).rows - 1))};
}

// Needed after the text, width or wrap mode changes, as top_ may then name a line, stretch or row
// that is gone. The line is corrected first, because the later steps look up its stretches.
void TextView::clampTop() {
  const std::size_t lines = edit_.text().lineCount();
  if (top_.line >= lines) top_ = {lines - 1, 0, 0};
  const Row last = lastTop();
  if (last < top_) top_ = last;
  if (!wrap_) {
    top_.stretch = 0;
    top_.row = 0;
    return;
  }
  if (top_.stretch >= stretchStarts(top_.line).size()) top_ = {top_.line, 0, 0};
  top_.row = std::min(top_.row, stretch(top_.line, top_.stretch).rows - 1);
}

TextView::Row TextView::lastTop() {
  const std::size_t lines = edit_.text().lineCount();
  Row r{lines - 1, 0, 0};
  if (wrap_) {
    r.stretch = stretchStarts(r.line).size() - 1;
    r.row = stretch(r.line, r.stretch).rows - 1;
  }
  for (int i = 1; i < visibleRows() && prevRow(r); ++i) {
  }
  return r;
}

void TextView::updateScrollBars() {
  // Setting a range or value makes the bar report a change; the flag marks it as coming from here.
  syncing_ = true;
  const TextBuffer& text = edit_.text();
  clampTop();
  const Row last = lastTop();
  if (scrollsByRows()) {
    verticalScrollBar()->setRange(0, static_cast<int>(std::min<std::size_t>(scrollValueOf(last), INT_MAX)));
    verticalScrollBar()->setValue(static_cast<int>(std::min<std::size_t>(scrollValueOf(top_), INT_MAX)));
  } else {
    verticalScrollBar()->setRange(0, static_cast<int>(std::min<std::size_t>(last.line, INT_MAX)));
    verticalScrollBar()->setValue(static_cast<int>(std::min<std::size_t>(top_.line, INT_MAX)));
  }
  verticalScrollBar()->setPageStep(visibleRows());
  if (wrap_) {
    horizontalScrollBar()->setRange(0, 0);
  } else {
    // A character as wide as a blank, as the stretches of a long line are placed: exact for a
    // fixed-width font; a line laid out wider widens the range once shown.
    const qreal character = QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' '));
    const qreal widest = std::max(static_cast<qreal>(text.longestLine()) * character, widestShown_);
    const qreal range = widest + 2 * margin - viewport()->width();
    // Rounded up: a range cut short leaves the line's end a fraction out of view, and the cursor put
    // there scrolls the view beyond it.
    horizontalScrollBar()->setRange(0, static_cast<int>(std::clamp<qreal>(std::ceil(range), horizontal_, INT_MAX / 2)));
    horizontalScrollBar()->setPageStep(std::max(1, viewport()->width()));
    horizontalScrollBar()->setValue(static_cast<int>(horizontal_));
  }
  syncing_ = false;
}

void TextView::showCursor() {
  restartBlink();
  clampTop();
  const Row cursor = rowOf(edit_.cursor());
  const int rows = visibleRows();
  if (cursor < top_) {
    top_ = cursor;
  } else {
    Row r = top_;
    bool visible = r == cursor;
    // Looks no further than the rows in view, so a distant cursor costs no more than a near one.
    // When it is not found, the top is set so that the cursor stands on the bottom row.
    for (int i = 1; i < rows && !visible && nextRow(r); ++i) visible = r == cursor;
    if (!visible) {
      top_ = cursor;
      for (int i = 1; i < rows && prevRow(top_); ++i) {
      }
    }
  }
  if (!wrap_) {
    const qreal x = xOfCursor();
    const qreal width = viewport()->width() - 2 * margin;
    // Leaves room around the cursor so that the next keystroke does not scroll again. With width
    // 800, x = 900 left of the view scrolls to 700, and x = 2000 right of it to 1400.
    if (x < horizontal_) horizontal_ = std::max<qreal>(0, x - width / 4);
    if (x > horizontal_ + width) horizontal_ = x - width * 3 / 4;
  }
  updateScrollBars();
  viewport()->update();
}

// Positive moves down, negative up, stopping at either end of the text; updateScrollBars() then
// pulls back a top beyond lastTop().
void TextView::scrollRows(int rows) {
  clampTop();
  for (; rows > 0 && nextRow(top_); --rows) {
  }
  for (; rows < 0 && prevRow(top_); ++rows) {
  }
  updateScrollBars();
  viewport()->update();
}
