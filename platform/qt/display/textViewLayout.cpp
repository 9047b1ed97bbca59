// Layout: a line cut into stretches, each laid out into rows and kept in a bounded cache; where the
// stretches stand on screen, and which text position a point or an x falls on.
#include "platform/qt/display/textView.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

#include "platform/qt/display/byteText.h"
#include "platform/qt/displayFont.h"

namespace {

// Lays text out lazily through three caches keyed by line: where a line is cut, the rows of each
// piece, and the estimated x of each piece when lines are not wrapped. The list of placed
// stretches starts at the top row and lays out what the view needs; painting and hit testing both
// work from it, so a click lands on what was drawn. Cached results depend on the text, font, width
// and wrap mode, and stay until they are trimmed or forgotten.
constexpr std::size_t stretchBytes = 4096;  // a longer line is laid out in stretches of about this
constexpr std::size_t maxStretches = 1024;  // laid-out stretches kept at most
constexpr std::size_t linesKeptAround = 256;  // lines above and below the view whose layout is kept

}  // namespace

// At least 1, because visibleRows and posAt divide by it.
int TextView::rowHeight() const { return std::max(1, QFontMetrics(font()).lineSpacing()); }

// The caches go together: a stretch is keyed by its index in stretchStarts_, so layouts kept
// beside new cuts would show the wrong bytes. References and Stretch pointers obtained earlier are
// dead afterwards.
void TextView::forgetLayout() {
  column_ = -1;  // an x of the old layout
  widestShown_ = 0;
  stretches_.clear();
  stretchStarts_.clear();
  stretchOffsets_.clear();
}

void TextView::trimLayout() {
  // Dropping every layout is enough here: the cuts stay valid and stretch() lays out again
  // whatever is asked for next.
  if (stretches_.size() > maxStretches) stretches_.clear();
  const std::size_t window = 2 * linesKeptAround + static_cast<std::size_t>(visibleRows());
  // Trimmed only once twice the window is held, so that each trim pays for many lines scrolled.
  if (std::max(stretchStarts_.size(), stretchOffsets_.size()) <= 2 * window) return;
  const std::size_t from = top_.line > linesKeptAround ? top_.line - linesKeptAround : 0;
  const std::size_t to = from + window;  // the first line not kept
  auto trim = [&](auto& byLine) {
    byLine.erase(byLine.begin(), byLine.lower_bound(from));
    byLine.erase(byLine.lower_bound(to), byLine.end());
  };
  trim(stretchStarts_);
  trim(stretchOffsets_);
  // {from, 0} sorts before every other stretch of that line, so a line is kept or dropped with all
  // its stretches.
  stretches_.erase(stretches_.begin(), stretches_.lower_bound({from, 0}));
  stretches_.erase(stretches_.lower_bound({to, 0}), stretches_.end());
}

// The first entry is the line's own start, even for an empty line, so the result is never empty
// and callers may take size() - 1. The reference lasts until the entry is trimmed or forgotten.
const std::vector<std::size_t>& TextView::stretchStarts(std::size_t line) {
  auto found = stretchStarts_.find(line);
  if (found != stretchStarts_.end()) return found->second;
  const TextBuffer& text = edit_.text();
  std::vector<std::size_t> starts{text.lineStart(line)};
  const std::size_t end = text.lineEnd(line);
  // Cut after a blank in the stretch's second half when there is one, else between two characters.
  for (std::size_t s = starts.back(); end - s > stretchBytes; s = starts.back()) {
    std::size_t cut = s + stretchBytes;
    while (cut > s + stretchBytes / 2 && text.at(cut - 1) != ' ') --cut;
    // No blank was found down to the midpoint. The cut returns to the full length and steps back
    // over continuation bytes, four at most, so that even a long run of them leaves a stretch of
    // 4092 bytes and the loop advances.
    if (cut == s + stretchBytes / 2) {
      cut = s + stretchBytes;
      while (cut > s + stretchBytes - 4 && isContinuation(text.at(cut))) --cut;
    }
    starts.push_back(cut);
  }
  return stretchStarts_.emplace(line, std::move(starts)).first->second;
}

// Lays the stretch out on first use and returns the kept one afterwards. index must be below
// stretchStarts(line).size(), as it is not checked.
TextView::Stretch& TextView::stretch(std::size_t line, std::size_t index) {
  auto& slot = stretches_[{line, index}];
  if (slot) return *slot;
  slot = std::make_unique<Stretch>();
  Stretch& s = *slot;
  const std::vector<std::size_t>& starts = stretchStarts(line);
  s.start = starts[index];
  s.end = index + 1 < starts.size() ? starts[index + 1] : edit_.text().lineEnd(line);
  const std::string bytes = edit_.text().slice(s.start, s.end - s.start);
  s.layout.setText(textForDisplay(bytes.data(), bytes.size(), s.unitByte));
  s.layout.setFont(font());
  QTextOption option;
  option.setWrapMode(wrap_ ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  option.setTabStopDistance(tabStopDistance(font()));
  s.layout.setTextOption(option);
  s.layout.setCacheEnabled(true);
  // The floor of 10 keeps the row width positive in a viewport narrower than its margins.
  const qreal width = wrap_ ? std::max<qreal>(10, viewport()->width() - 2 * margin) : 1e6;
  const int height = rowHeight();
  int rows = 0;
  s.layout.beginLayout();
  for (QTextLine row = s.layout.createLine(); row.isValid(); row = s.layout.createLine()) {
    row.setLineWidth(width);
    // Rows are spaced by rowHeight(), not by their own height, so that placed() and posAt() can
    // turn a row number into a y by multiplying.
    row.setPosition(QPointF(0, rows * height));
    s.width = std::max(s.width, row.naturalTextWidth());
    ++rows;
  }
  s.layout.endLayout();
  s.rows = std::max(rows, 1);
  return s;
}

// Finds the first unit whose byte offset is not below pos. With unitByte {0, 1, 3, 4}, offset 3
// gives unit 2, and so does offset 2, inside a two-byte character. A pos before the stretch gives
// the unit for offset 0.
int TextView::unitOf(const Stretch& s, std::size_t pos) const {
  const std::size_t rel = pos > s.start ? pos - s.start : 0;
  return static_cast<int>(std::lower_bound(s.unitByte.begin(), s.unitByte.end(), rel) - s.unitByte.begin());
}

// Moves r one row down, into the next stretch or line as needed; at the end of the text it returns
// false and leaves r alone. Without wrap a whole line is one row.
bool TextView::nextRow(Row& r) {
  const std::size_t lines = edit_.text().lineCount();
  if (wrap_) {
    if (r.row + 1 < stretch(r.line, r.stretch).rows) {
      ++r.row;
      return true;
    }
    if (r.stretch + 1 < stretchStarts(r.line).size()) {
      r = {r.line, r.stretch + 1, 0};
      return true;
    }
  }
  if (r.line + 1 >= lines) return false;
  r = {r.line + 1, 0, 0};
  return true;
}

bool TextView::prevRow(Row& r) {
  if (wrap_) {
    if (r.row > 0) {
      --r.row;
      return true;
    }
    if (r.stretch > 0) {
      r = {r.line, r.stretch - 1, stretch(r.line, r.stretch - 1).rows - 1};
      return true;
    }
  }
  if (r.line == 0) return false;
  r.line -= 1;
  r.stretch = wrap_ ? stretchStarts(r.line).size() - 1 : 0;
  r.row = wrap_ ? stretch(r.line, r.stretch).rows - 1 : 0;
  return true;
}

TextView::Row TextView::rowOf(std::size_t pos) {
  const std::size_t line = edit_.text().lineOf(pos);
  if (!wrap_) return {line, 0, 0};
  const std::vector<std::size_t>& starts = stretchStarts(line);
  // The last stretch starting at or before pos: for starts {0, 4001} and pos 4001, upper_bound
  // gives 2, so index is 1.
  const auto index = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), pos) - starts.begin()) - 1;
  const Stretch& s = stretch(line, index);
  const QTextLine row = s.layout.lineForTextPosition(unitOf(s, pos));
  return {line, index, row.isValid() ? row.lineNumber() : 0};
}

// Trimming comes first because the list holds pointers into the cache; a later call may trim
// again, so a list must not be used beyond it.
std::vector<TextView::Placed> TextView::placed() {
  trimLayout();
  clampTop();
  std::vector<Placed> out;
  const qreal height = viewport()->height();
  const int rowH = rowHeight();
  const std::size_t lines = edit_.text().lineCount();
  if (wrap_) {
    Row r = top_;
    // The top stretch begins above the view by its hidden rows: row 3 at height 16 gives y = -48.
    qreal y = -static_cast<qreal>(r.row) * rowH;
    for (;;) {
      Stretch& s = stretch(r.line, r.stretch);
      out.push_back({&s, QPointF(margin, y), r});
      y += static_cast<qreal>(s.rows) * rowH;
      if (y >= height) break;
      if (r.stretch + 1 < stretchStarts(r.line).size()) {
        r = {r.line, r.stretch + 1, 0};
      } else if (r.line + 1 < lines) {
        r = {r.line + 1, 0, 0};
      } else {
        break;
      }
    }
    return out;
  }
  const qreal width = viewport()->width();
  qreal shown = 0;
  qreal y = 0;
  for (std::size_t line = top_.line; line < lines && (y < height || out.empty()); ++line, y += rowH) {
    const std::vector<qreal>& xs = stretchOffsets(line);
    // xs has one entry more than there are stretches, the last being the estimated end of the
    // line.
    const std::size_t count = xs.size() - 1;
    // The first stretch that reaches into the view; the last one when none does, so every line has one.
    const std::size_t first = std::min(
        count - 1, static_cast<std::size_t>(std::upper_bound(xs.begin() + 1, xs.end(), horizontal_ - margin) -
                                            (xs.begin() + 1)));
    for (std::size_t i = first; i < count && (i == first || margin - horizontal_ + xs[i] < width); ++i) {
      Stretch& s = stretch(line, i);
      out.push_back({&s, QPointF(margin - horizontal_ + xs[i], y), {line, i, 0}});
      if (i + 1 == count) shown = std::max(shown, xs[i] + s.width);
    }
  }
  // A line wider than its estimate widens the scroll range, once the paint is done.
  if (shown > widestShown_) {
    widestShown_ = shown;
    // Queued because updateScrollBars() can move the view, which must not happen while the caller
    // still uses this list.
    QMetaObject::invokeMethod(this, [this] { updateScrollBars(); }, Qt::QueuedConnection);
  }
  return out;
}

// Estimates from character counts, so a far stretch is placed without laying out those before it.
// At 8 pixels a blank, stretches of 4001 and 500 characters give {0, 32008, 36008}. A line of one
// stretch is not counted and gives {0, 0}.
const std::vector<qreal>& TextView::stretchOffsets(std::size_t line) {
  auto found = stretchOffsets_.find(line);
  if (found != stretchOffsets_.end()) return found->second;
  const TextBuffer& text = edit_.text();
  const std::vector<std::size_t>& starts = stretchStarts(line);
  const qreal character = QFontMetricsF(font()).horizontalAdvance(QLatin1Char(' '));
  std::vector<qreal> xs{0};
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : text.lineEnd(line);
    std::size_t characters = 0;
    if (starts.size() > 1) {
      for (std::size_t pos = starts[i]; pos < end; ++pos) {
        const char c = text.at(pos);
        characters += c == '\t' ? 8 : isContinuation(c) ? 0 : 1;
      }
    }
    xs.push_back(xs.back() + static_cast<qreal>(characters) * character);
  }
  return stretchOffsets_.emplace(line, std::move(xs)).first->second;
}

std::size_t TextView::posAt(QPointF point) {
  const std::vector<Placed> list = placed();
  if (list.empty()) return 0;
  const int rowH = rowHeight();
  if (wrap_) {
    for (const Placed& p : list) {
      const Stretch& s = *p.stretch;
      const qreal bottom = p.origin.y() + static_cast<qreal>(s.rows) * rowH;
      if (point.y() >= bottom && &p != &list.back()) continue;
      // The lower limit keeps a point above the view on the top visible row. With origin y -48 and
      // height 16, y = 20 gives row 4, while y = -10 gives 2, raised to first.row, 3.
      const int row = std::clamp(static_cast<int>(std::floor((point.y() - p.origin.y()) / rowH)), p.first.row,
                                 s.rows - 1);
      return posOf(s, s.layout.lineAt(row).xToCursor(point.x() - p.origin.x()));
    }
    return edit_.text().size();
  }
  // A negative y is raised to 0 before the conversion to an unsigned type; a point below the text
  // takes the last line placed.
  const std::size_t line =
      std::min(top_.line + static_cast<std::size_t>(std::max(0.0, std::floor(point.y() / rowH))), list.back().first.line);
  const Placed* chosen = nullptr;
  for (const Placed& p : list) {
    if (p.first.line != line) continue;
    // Ends on the last stretch that starts left of the point, or on the line's first one placed
    // when none does.
    if (!chosen || point.x() >= p.origin.x()) chosen = &p;
  }
  return posOf(*chosen->stretch, chosen->stretch->layout.lineAt(0).xToCursor(point.x() - chosen->origin.x()));
}

// Measured from the start of the text, without margin or scroll offset, as posInRowAt and
// posInLineAt expect it. Without wrap, rowOf names stretch 0 whatever the position, so the stretch
// is looked up again here.
qreal TextView::xOfCursor() {
  const std::size_t cursor = edit_.cursor();
  const Row r = rowOf(cursor);
  if (wrap_) {
    const Stretch& s = stretch(r.line, r.stretch);
    return s.layout.lineAt(r.row).cursorToX(unitOf(s, cursor));
  }
  const std::vector<std::size_t>& starts = stretchStarts(r.line);
  const std::size_t index =
      static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), cursor) - starts.begin()) - 1;
  const Stretch& s = stretch(r.line, index);
  return stretchOffsets(r.line)[index] + s.layout.lineAt(0).cursorToX(unitOf(s, cursor));
}

std::size_t TextView::posInRowAt(const Row& r, qreal x) {
  const Stretch& s = stretch(r.line, r.stretch);
  return posOf(s, s.layout.lineAt(r.row).xToCursor(x));
}

std::size_t TextView::posInLineAt(std::size_t line, qreal x) {
  const std::vector<qreal>& xs = stretchOffsets(line);
  // xs.size() - 2 is the last stretch. With {0, 32008, 36008}, x = 33000 gives stretch 1 and 992
  // within it; x = 50000 is held to stretch 1 too.
  const std::size_t index = std::min(
      xs.size() - 2, static_cast<std::size_t>(std::upper_bound(xs.begin() + 1, xs.end(), x) - (xs.begin() + 1)));
  const Stretch& s = stretch(line, index);
  return posOf(s, s.layout.lineAt(0).xToCursor(x - xs[index]));
}
