/*
 * Draws the text in a scroll area and turns keys, mouse and clipboard into edits of edit_. Lines
 * are cut into stretches that are laid out when first needed and kept in caches by line; top_
 * names the first row shown, and placed() lists the laid-out stretches from there down for
 * painting and for finding positions. After a change of the text the caches must be dropped before
 * anything measures again, which textChanged does before it clamps top_ and sets the scroll bars.
 * The scroll bars mirror top_ and horizontal_, and syncing_ keeps their signals from writing back
 * while they are being set.
 */
#include "platform/qt/textView.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>

#include "platform/qt/byteText.h"
#include "platform/qt/displayFont.h"

namespace {

constexpr std::size_t stretchBytes = 4096;  // a longer line is laid out in stretches of about this
constexpr qreal margin = 4;
constexpr std::size_t maxStretches = 1024;  // laid-out stretches kept at most
// Above this many lines the scroll bar counts lines even with wrapping, since counting rows means
// a walk over the whole line index after each change.
constexpr std::size_t maxLinesScrolledByRows = 100000;

// Bytes 0x80 to 0xBF, which in UTF-8 follow a lead byte: of C3 A9, the first is no continuation
// and the second is.
bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Bytes from 0x80 up count as word bytes, so a character of several bytes is not split by a word
// move. The cast matters: isalnum is undefined for negative values.
bool isWordByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || std::isalnum(u) || c == '_';
}

// Text a key types: printable, a character beyond the first plane (two units), or an invisible format
// character such as the zero-width non-joiner that some keyboards have a key for.
bool isTypedText(const QString& text) {
  if (text.isEmpty()) return false;
  const QChar first = text.at(0);
  if (first.isHighSurrogate()) {
    return text.size() > 1 && text.at(1).isLowSurrogate() && QChar::isPrint(QChar::surrogateToUcs4(first, text.at(1)));
  }
  return first.isPrint() || first.category() == QChar::Other_Format;
}

}  // namespace

TextView::TextView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  viewport()->setCursor(Qt::IBeamCursor);
  // In row mode a value is an estimated row and has to be looked up; otherwise it is the line
  // itself.
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    if (syncing_) return;
    top_ = scrollsByRows() ? topOfScrollValue(static_cast<std::size_t>(value)) : Row{static_cast<std::size_t>(value), 0, 0};
    viewport()->update();
  });
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
    if (syncing_) return;
    horizontal_ = value;
    viewport()->update();
  });
  connect(&blink_, &QTimer::timeout, this, [this] {
    cursorShown_ = !cursorShown_;
    viewport()->update();
  });
  updateScrollBars();
}

TextView::~TextView() = default;

// The cursor shows at once after a move or a change of focus. Flash time covers on and off
// together, so 1000 ms gives a 500 ms timer; with a flash time of 0 the cursor stays steady.
void TextView::restartBlink() {
  cursorShown_ = true;
  const int flash = QApplication::cursorFlashTime();
  if (hasFocus() && flash > 0) {
    blink_.start(flash / 2);
  } else {
    blink_.stop();
  }
}

// What the mouse marked becomes the window system's selection, for a middle click elsewhere.
void TextView::offerSelection() {
  QClipboard* clipboard = QApplication::clipboard();
  if (!clipboard->supportsSelection() || !edit_.hasSelection()) return;
  const std::string bytes = edit_.text().slice(edit_.selectionStart(), edit_.selectionEnd() - edit_.selectionStart());
  clipboard->setText(textFromBytes(bytes.data(), bytes.size(), false), QClipboard::Selection);
}

// At least 1, because other methods divide by it.
int TextView::rowHeight() const { return std::max(1, QFontMetrics(font()).lineSpacing()); }

int TextView::visibleRows() const { return std::max(1, viewport()->height() / rowHeight()); }

// Must run after a change of the text, the font, the wrapping or, when wrapped, the width, as the
// caches hold byte offsets and sizes of the old state. It also ends the life of references and
// pointers got from stretch(), stretchStarts() and the like.
void TextView::forgetLayout() {
  column_ = -1;  // an x of the old layout
  widestShown_ = 0;
  stretches_.clear();
  stretchStarts_.clear();
  stretchOffsets_.clear();
  rowStarts_.clear();
}

bool TextView::scrollsByRows() const { return wrap_ && edit_.text().lineCount() <= maxLinesScrolledByRows; }

// Rows by average character width, without a layout. In a view 808 wide with characters of 8, a
// row takes 100 bytes, so 250 bytes count as 3 rows and an empty line as 1.
std::size_t TextView::estimatedRows(std::size_t bytes) const {
  const qreal perRow = std::max<qreal>(1, (viewport()->width() - 2 * margin) / QFontMetricsF(font()).averageCharWidth());
  return std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(static_cast<qreal>(bytes) / perRow)));
}

// Running sums of the estimated rows, with the total as one more entry at the end: lines of 1, 3
// and 2 rows give 0, 1, 4, 6. The extra entry lets a line's share be read as the difference to the
// next.
const std::vector<std::size_t>& TextView::rowStarts() {
  if (!rowStarts_.empty()) return rowStarts_;
  const TextBuffer& text = edit_.text();
  rowStarts_.reserve(text.lineCount() + 1);
  std::size_t rows = 0;
  for (std::size_t line = 0; line < text.lineCount(); ++line) {
    rowStarts_.push_back(rows);
    rows += estimatedRows(text.lineEnd(line) - text.lineStart(line));
  }
  rowStarts_.push_back(rows);
  return rowStarts_;
}

// The rows of a real layout can outnumber the estimate, so the value is held inside the line's own
// share. If a line has values 10 to 12 and the top is its fifth row, 14 becomes 12 and does not
// run into the next line.
std::size_t TextView::scrollValueOf(const Row& top) {
  rowStarts();
  std::size_t value = rowStarts_[top.line];
  const std::vector<std::size_t>& starts = stretchStarts(top.line);
  for (std::size_t i = 0; i < top.stretch; ++i) value += estimatedRows(starts[i + 1] - starts[i]);
  return std::min(value + static_cast<std::size_t>(top.row), rowStarts_[top.line + 1] - 1);
}

TextView::Row TextView::topOfScrollValue(std::size_t value) {
  rowStarts();
  // The total at the end is left out of the search, so a value at or past it still lands on the
  // last line.
  const auto next = std::upper_bound(rowStarts_.begin(), rowStarts_.end() - 1, value);
  const std::size_t line = static_cast<std::size_t>(next - rowStarts_.begin()) - 1;
  std::size_t rows = value - rowStarts_[line];
  const std::vector<std::size_t>& starts = stretchStarts(line);
  std::size_t index = 0;
  for (; index + 1 < starts.size(); ++index) {
    const std::size_t here = estimatedRows(starts[index + 1] - starts[index]);
    if (rows < here) break;
    rows -= here;
  }
  // The remainder is an estimate too, so it is cut to the rows the stretch has once laid out.
  return {line, index, static_cast<int>(std::min<std::size_t>(rows, stretch(line, index).rows - 1))};
}

// Where each stretch of the line begins, as positions in the text; the first entry is the line's
// own start, so there is at least one even for an empty line.
const std::vector<std::size_t>& TextView::stretchStarts(std::size_t line) {
  auto found = stretchStarts_.find(line);
  if (found != stretchStarts_.end()) return found->second;
  const TextBuffer& text = edit_.text();
  std::vector<std::size_t> starts{text.lineStart(line)};
  const std::size_t end = text.lineEnd(line);
  // Cut after a blank in the stretch's second half when there is one, else between two characters.
  for (std::size_t s = starts.back(); end - s > stretchBytes; s = starts.back()) {
    // If the last blank before the limit is at offset 3999, the cut is at 4000 and the blank stays
    // with the earlier stretch. A line of 10000 ASCII bytes without blanks is cut at 4096 and
    // 8192.
    std::size_t cut = s + stretchBytes;
    while (cut > s + stretchBytes / 2 && text.at(cut - 1) != ' ') --cut;
    if (cut == s + stretchBytes / 2) {
      // Steps back off continuation bytes so that a character is not torn in two. Four steps at
      // most are enough for UTF-8 and bound the search in bytes that are no valid text.
      cut = s + stretchBytes;
      while (cut > s + stretchBytes - 4 && isContinuation(text.at(cut))) --cut;
    }
    starts.push_back(cut);
  }
  return stretchStarts_.emplace(line, std::move(starts)).first->second;
}

// Lays the stretch out on first use and returns the kept one afterwards. The object sits behind a
// pointer, so its address holds while others are added, until stretches_ is cleared.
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
  // Without wrapping the row is made so wide that a stretch fits in one; methods for that mode
  // read lineAt(0) only.
  const qreal width = wrap_ ? std::max<qreal>(10, viewport()->width() - 2 * margin) : 1e6;
  const int height = rowHeight();
  int rows = 0;
  s.layout.beginLayout();
  for (QTextLine row = s.layout.createLine(); row.isValid(); row = s.layout.createLine()) {
    row.setLineWidth(width);
    // Rows stand at exact multiples of rowHeight(), not at their natural height. placed() and
    // posAt() count on this when they turn rows into y and back.
    row.setPosition(QPointF(0, rows * height));
    s.width = std::max(s.width, row.naturalTextWidth());
    ++rows;
  }
  s.layout.endLayout();
  // An empty stretch still counts as one row, which keeps rows - 1 a valid index.
  s.rows = std::max(rows, 1);
  return s;
}

// The first unit whose byte offset reaches pos. With offsets 0, 1, 3, byte 3 gives unit 2, and so
// does byte 2, which lies inside a character; a pos before the stretch gives unit 0.
int TextView::unitOf(const Stretch& s, std::size_t pos) const {
  const std::size_t rel = pos > s.start ? pos - s.start : 0;
  return static_cast<int>(std::lower_bound(s.unitByte.begin(), s.unitByte.end(), rel) - s.unitByte.begin());
}

// Goes on to the next row, then the next stretch, then the next line; without wrapping a line is
// one row. At the end of the text it returns false and leaves r as it was, which the loops of the
// callers rely on.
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

// Going back into an earlier stretch or line lands on its last row, whose number is known only
// from a layout, so this may lay text out.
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

// Without wrapping the stretch is given as 0 whatever the position, so rows of one line compare
// equal; xOfCursor looks the real stretch up itself.
TextView::Row TextView::rowOf(std::size_t pos) {
  const std::size_t line = edit_.text().lineOf(pos);
  if (!wrap_) return {line, 0, 0};
  const std::vector<std::size_t>& starts = stretchStarts(line);
  // A position on a cut belongs to the stretch that begins there: with starts 0 and 4000, position
  // 4000 gives index 1.
  const auto index = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), pos) - starts.begin()) - 1;
  const Stretch& s = stretch(line, index);
  const QTextLine row = s.layout.lineForTextPosition(unitOf(s, pos));
  return {line, index, row.isValid() ? row.lineNumber() : 0};
}

// Makes top_ valid again after the text, the font or the size changed. The line comes first, since
// the checks after it index by top_.line.
void TextView::clampTop() {
  const std::size_t lines = edit_.text().lineCount();
  if (top_.line >= lines) top_ = {lines - 1, 0, 0};
  // Keeps the view from scrolling past the point where the last row stands at the bottom.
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

// The stretches in view, top down, each with its origin in the viewport. The pointers in the list
// hold until the next call or forgetLayout.
std::vector<TextView::Placed> TextView::placed() {
  // Cleared here, before pointers are collected, and not in stretch(), where it would pull a
  // stretch away from a caller still using it.
  if (stretches_.size() > maxStretches) stretches_.clear();
  clampTop();
  std::vector<Placed> out;
  const qreal height = viewport()->height();
  const int rowH = rowHeight();
  const std::size_t lines = edit_.text().lineCount();
  if (wrap_) {
    Row r = top_;
    // A stretch is placed whole even if the view begins inside it. With top row 3 and a row height
    // of 16 its origin is at -48, so that row 3 lands at 0.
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
  // At least one line is placed even in a view without height, so that posAt has something to
  // search.
  for (std::size_t line = top_.line; line < lines && (y < height || out.empty()); ++line, y += rowH) {
    const std::vector<qreal>& xs = stretchOffsets(line);
    // xs holds a left edge for each stretch and one closing edge. With edges 0, 30000, 60000 and
    // the view beginning at 35000, the first right edge beyond it is 60000, so stretch 1 comes
    // first.
    const std::size_t count = xs.size() - 1;
    // The first stretch that reaches into the view; the last one when none does, so every line has one.
    const std::size_t first = std::min(
        count - 1, static_cast<std::size_t>(std::upper_bound(xs.begin() + 1, xs.end(), horizontal_ - margin) -
                                            (xs.begin() + 1)));
    for (std::size_t i = first; i < count && (i == first || margin - horizontal_ + xs[i] < width); ++i) {
      Stretch& s = stretch(line, i);
      out.push_back({&s, QPointF(margin - horizontal_ + xs[i], y), {line, i, 0}});
      // Only the last stretch tells how far the line reaches: its estimated left edge plus its
      // measured width.
      if (i + 1 == count) shown = std::max(shown, xs[i] + s.width);
    }
  }
  // A line wider than its estimate widens the scroll range, once the paint is done.
  if (shown > widestShown_) {
    widestShown_ = shown;
    QMetaObject::invokeMethod(this, [this] { updateScrollBars(); }, Qt::QueuedConnection);
  }
  return out;
}

// Estimated left edges of the stretches, from character counts times the width of a blank. Nothing
// is laid out for this, so a very long line can be scrolled sideways with only the stretches in
// view laid out.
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
    // A line of one stretch needs no edge but its left one, so its bytes are not read and the
    // result is 0, 0.
    if (starts.size() > 1) {
      for (std::size_t pos = starts[i]; pos < end; ++pos) {
        const char c = text.at(pos);
        // Continuation bytes add nothing, so a character of several bytes counts once; a tab
        // counts as 8.
        characters += c == '\t' ? 8 : isContinuation(c) ? 0 : 1;
      }
    }
    xs.push_back(xs.back() + static_cast<qreal>(characters) * character);
  }
  return stretchOffsets_.emplace(line, std::move(xs)).first->second;
}

// On a cut between two stretches the cursor belongs to the later one, or it would be drawn twice.
// The end of a stretch counts only where the line ends too.
bool TextView::holdsCursor(const Placed& p) const {
  const std::size_t cursor = edit_.cursor();
  const Stretch& s = *p.stretch;
  return cursor >= s.start && (cursor < s.end || (cursor == s.end && s.end == edit_.text().lineEnd(p.first.line)));
}

// Empty when the cursor is in none of the placed stretches.
QRectF TextView::cursorRect() {
  for (const Placed& p : placed()) {
    if (!holdsCursor(p)) continue;
    const int unit = unitOf(*p.stretch, edit_.cursor());
    const QTextLine row = p.stretch->layout.lineForTextPosition(unit);
    return QRectF(p.origin + QPointF(row.cursorToX(unit), row.y()), QSizeF(1, row.height()));
  }
  return {};
}

void TextView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), palette().color(QPalette::Base));
  painter.setPen(palette().color(QPalette::Text));
  const QRectF clip(viewport()->rect());
  const std::size_t selStart = edit_.selectionStart();
  const std::size_t selEnd = edit_.selectionEnd();
  const std::size_t cursor = edit_.cursor();
  for (const Placed& p : placed()) {
    const Stretch& s = *p.stretch;
    QList<QTextLayout::FormatRange> selections;
    // The selection is cut to the part inside this stretch: for a stretch from 4096 to 8192, a
    // selection from 4000 to 5000 is marked from 4096 to 5000.
    if (selEnd > selStart && selEnd > s.start && selStart < s.end) {
      QTextLayout::FormatRange range;
      range.start = unitOf(s, std::max(selStart, s.start));
      range.length = unitOf(s, std::min(selEnd, s.end)) - range.start;
      range.format.setBackground(palette().highlight());
      range.format.setForeground(palette().highlightedText());
      selections.append(range);
    }
    s.layout.draw(&painter, p.origin, selections, clip);
    if (hasFocus() && cursorShown_ && holdsCursor(p)) s.layout.drawCursor(&painter, p.origin, unitOf(s, cursor), 1);
  }
}

// The byte position nearest to a viewport point. Points outside the text are drawn to the closest
// placed row, so a click below the last line still gives a position in it.
std::size_t TextView::posAt(QPointF point) {
  const std::vector<Placed> list = placed();
  if (list.empty()) return 0;
  const int rowH = rowHeight();
  if (wrap_) {
    for (const Placed& p : list) {
      const Stretch& s = *p.stretch;
      const qreal bottom = p.origin.y() + static_cast<qreal>(s.rows) * rowH;
      if (point.y() >= bottom && &p != &list.back()) continue;
      // The lower bound is the first row in view, so a point above the viewport does not reach
      // rows scrolled out at the top.
      const int row = std::clamp(static_cast<int>(std::floor((point.y() - p.origin.y()) / rowH)), p.first.row,
                                 s.rows - 1);
      return posOf(s, s.layout.lineAt(row).xToCursor(point.x() - p.origin.x()));
    }
    return edit_.text().size();
  }
  const std::size_t line =
      std::min(top_.line + static_cast<std::size_t>(std::max(0.0, std::floor(point.y() / rowH))), list.back().first.line);
  const Placed* chosen = nullptr;
  // Takes the last stretch of the line that begins left of the point, or the first placed one when
  // the point is left of them all.
  for (const Placed& p : list) {
    if (p.first.line != line) continue;
    if (!chosen || point.x() >= p.origin.x()) chosen = &p;
  }
  return posOf(*chosen->stretch, chosen->stretch->layout.lineAt(0).xToCursor(point.x() - chosen->origin.x()));
}

// With wrapping, x counts from the left of the row; without, from the left of the whole line, on
// the same scale as horizontal_.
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

// The unwrapped counterpart of posInRowAt: it picks the stretch by its estimated edge first, then
// measures inside it. The last stretch is at size - 2, because xs has a closing edge.
std::size_t TextView::posInLineAt(std::size_t line, qreal x) {
  const std::vector<qreal>& xs = stretchOffsets(line);
  const std::size_t index = std::min(
      xs.size() - 2, static_cast<std::size_t>(std::upper_bound(xs.begin() + 1, xs.end(), x) - (xs.begin() + 1)));
  const Stretch& s = stretch(line, index);
  return posOf(s, s.layout.lineAt(0).xToCursor(x - xs[index]));
}

void TextView::updateScrollBars() {
  // Setting a range or a value can emit valueChanged; without the flag the handler would replace
  // top_ by a row worked back from an estimate, and the view would jump.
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
    const qreal widest =
        std::max(static_cast<qreal>(text.longestLine()) * QFontMetricsF(font()).averageCharWidth(), widestShown_);
    const qreal range = widest + 2 * margin - viewport()->width();
    // The current offset is the lower bound, so a shrinking estimate does not pull the view
    // sideways: with a range of 300 and an offset of 500 the maximum is 500.
    horizontalScrollBar()->setRange(0, static_cast<int>(std::clamp<qreal>(range, horizontal_, INT_MAX / 2)));
    horizontalScrollBar()->setPageStep(std::max(1, viewport()->width()));
    horizontalScrollBar()->setValue(static_cast<int>(horizontal_));
  }
  syncing_ = false;
}

// Scrolls no further than needed: a cursor above the view becomes the top row, one below it the
// bottom row, and one already in view leaves top_ alone.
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
    // Only as many rows as fit are walked, so a cursor far away costs no layout of the text
    // between.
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
    // Leaves context on the side the cursor moved to. In a width of 800 a cursor at 500, left of
    // the view, gives offset 300; one at 1000, right of it, gives 400.
    if (x < horizontal_) horizontal_ = std::max<qreal>(0, x - width / 4);
    if (x > horizontal_ + width) horizontal_ = x - width * 3 / 4;
  }
  updateScrollBars();
  viewport()->update();
}

// The steps may carry top_ beyond the last valid top; clampTop inside updateScrollBars brings it
// back before the repaint.
void TextView::scrollRows(int rows) {
  clampTop();
  for (; rows > 0 && nextRow(top_); --rows) {
  }
  for (; rows < 0 && prevRow(top_); ++rows) {
  }
  updateScrollBars();
  viewport()->update();
}

void TextView::textChanged(bool showCursorToo) {
  forgetLayout();
  clampTop();
  if (showCursorToo) {
    showCursor();
  } else {
    updateScrollBars();
    viewport()->update();
  }
}

void TextView::edited() {
  column_ = -1;
  textChanged(true);
}

// Forgets the kept column unless the move is a vertical one, which needs it for the next row.
void TextView::moveCursor(std::size_t pos, bool select, bool keepColumn) {
  if (!keepColumn) column_ = -1;
  edit_.setCursor(pos, select);
  showCursor();
}

void TextView::setWordWrap(bool wrap) {
  wrap_ = wrap;
  horizontal_ = 0;
  // A stretch and row of the old mode mean nothing in the new one, so the view restarts at the
  // beginning of the same line.
  top_.stretch = 0;
  top_.row = 0;
  setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  textChanged(false);
}

void TextView::copy() {
  if (!edit_.hasSelection()) return;
  const std::string bytes = edit_.text().slice(edit_.selectionStart(), edit_.selectionEnd() - edit_.selectionStart());
  QApplication::clipboard()->setText(textFromBytes(bytes.data(), bytes.size(), false));
}

void TextView::cut() {
  if (!edit_.hasSelection()) return;
  copy();
  edit_.replaceSelection({});
  edited();
}

void TextView::paste() {
  const QString text = QApplication::clipboard()->text();
  if (!text.isEmpty()) insertClipboardText(text);
}

// The buffer accepts "\n" as its only line end, so the text goes through appendWithLineFeeds
// before it is inserted. It replaces the selection as one undo step.
void TextView::insertClipboardText(const QString& text) {
  std::string raw;
  appendBytesOfText(raw, text.constData(), static_cast<std::size_t>(text.size()));
  std::string bytes;
  bool afterCR = false;
  appendWithLineFeeds(bytes, raw.data(), raw.size(), afterCR);
  edit_.replaceSelection(bytes);
  edited();
}

void TextView::undo() {
  if (edit_.undo()) edited();
}

void TextView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  // Only wrapped rows depend on the width; without wrapping the layout is kept and just the scroll
  // ranges change.
  if (wrap_) forgetLayout();
  updateScrollBars();
}

void TextView::changeEvent(QEvent* event) {
  QAbstractScrollArea::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    forgetLayout();
    updateScrollBars();
  }
  if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) viewport()->update();
}

void TextView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  restartBlink();
  viewport()->update();
}

void TextView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  restartBlink();
  viewport()->update();
}

void TextView::keyPressEvent(QKeyEvent* event) {
  if (busy_) return;
  const TextBuffer& text = edit_.text();
  const std::size_t cursor = edit_.cursor();
  const Qt::KeyboardModifiers mods = event->modifiers();
  const bool shift = mods & Qt::ShiftModifier;
  const bool ctrl = mods & Qt::ControlModifier;
  const int key = event->key();
  // Steps back over up to three continuation bytes to a possible lead byte and accepts it only if
  // the character there fills the distance exactly. Before C3 A9 the cursor goes back 2 bytes, but
  // over a stray A9 only 1, so bytes that are no UTF-8 can be passed one by one.
  auto charBefore = [&](std::size_t pos) {
    if (pos == 0) return pos;
    std::size_t back = pos - 1;
    while (back > 0 && pos - back < 4 && isContinuation(text.at(back))) --back;
    const std::string bytes = text.slice(back, pos - back);
    return utf8Length(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == pos - back ? back
                                                                                                         : pos - 1;
  };
  auto charAfter = [&](std::size_t pos) {
    if (pos >= text.size()) return text.size();
    const std::string bytes = text.slice(pos, 4);
    // At least one byte, so the cursor moves on even where no valid character begins.
    return pos + std::max<std::size_t>(1, utf8Length(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
  };
  auto wordBefore = [&](std::size_t pos) {
    while (pos > 0 && !isWordByte(text.at(pos - 1))) --pos;
    while (pos > 0 && isWordByte(text.at(pos - 1))) --pos;
    return pos;
  };
  // Stops at the start of the next word: in "foo  bar" from 1 to 5. wordBefore goes from 5 to 0,
  // skipping the blanks first.
  auto wordAfter = [&](std::size_t pos) {
    while (pos < text.size() && isWordByte(text.at(pos))) ++pos;
    while (pos < text.size() && !isWordByte(text.at(pos))) ++pos;
    return pos;
  };
  // A selection takes precedence over the range, so Backspace and Delete remove just the selection
  // when there is one.
  auto removeOr = [&](std::size_t from, std::size_t to) {
    if (edit_.hasSelection()) {
      edit_.replaceSelection({});
    } else if (from < to) {
      edit_.erase(from, to - from);
    }
    edited();
  };
  // Moves by rows while aiming at the x where the run of vertical moves began, so passing a short
  // line does not lose the column. columnCursor_ remembers where the last such move ended; a
  // cursor found elsewhere means x must be measured anew.
  auto vertical = [&](int rows) {
    if (column_ < 0 || columnCursor_ != cursor) column_ = xOfCursor();  // the cursor was moved otherwise
    Row r = rowOf(cursor);
    bool moved = false;
    for (; rows > 0 && nextRow(r); --rows) moved = true;
    for (; rows < 0 && prevRow(r); ++rows) moved = true;
    // Used when no step was possible: Down on the last row goes to the end of the text, Up on the
    // first to 0. A page move cut short by the end has moved and keeps its column.
    std::size_t pos = rows > 0 ? text.size() : 0;
    if (moved || rows == 0) pos = wrap_ ? posInRowAt(r, column_) : posInLineAt(r.line, column_);
    moveCursor(pos, shift, true);
    columnCursor_ = edit_.cursor();
  };

  // Shortcuts are tested before plain keys, as the plain Delete branch does not look at the
  // modifiers and would otherwise take Shift+Delete, which cuts.
  if (event->matches(QKeySequence::Copy) || (key == Qt::Key_Insert && mods == Qt::ControlModifier)) {
    copy();
  } else if (event->matches(QKeySequence::Cut) || (key == Qt::Key_Delete && mods == Qt::ShiftModifier)) {
    cut();
  } else if (event->matches(QKeySequence::Paste) || (key == Qt::Key_Insert && mods == Qt::ShiftModifier)) {
    paste();
  } else if (event->matches(QKeySequence::Undo)) {
    undo();
  } else if (event->matches(QKeySequence::SelectAll)) {
    edit_.select(0, text.size());
    showCursor();
  } else if (key == Qt::Key_Left) {
    // Without Shift the arrow only drops the selection and puts the cursor at its edge on that
    // side.
    if (edit_.hasSelection() && !shift) {
      moveCursor(edit_.selectionStart(), false);
    } else {
      moveCursor(ctrl ? wordBefore(cursor) : charBefore(cursor), shift);
    }
  } else if (key == Qt::Key_Right) {
    if (edit_.hasSelection() && !shift) {
      moveCursor(edit_.selectionEnd(), false);
    } else {
      moveCursor(ctrl ? wordAfter(cursor) : charAfter(cursor), shift);
    }
  } else if (key == Qt::Key_Up) {
    vertical(-1);
  } else if (key == Qt::Key_Down) {
    vertical(1);
  } else if (key == Qt::Key_PageUp) {
    // The view scrolls first and the cursor follows by the same count, one row less than a page,
    // so one row stays in sight for orientation.
    scrollRows(-(visibleRows() - 1));
    vertical(-(visibleRows() - 1));
  } else if (key == Qt::Key_PageDown) {
    scrollRows(visibleRows() - 1);
    vertical(visibleRows() - 1);
  } else if (key == Qt::Key_Home) {
    // Goes to the start of the line, not of the wrapped row.
    moveCursor(ctrl ? 0 : text.lineStart(text.lineOf(cursor)), shift);
  } else if (key == Qt::Key_End) {
    moveCursor(ctrl ? text.size() : text.lineEnd(text.lineOf(cursor)), shift);
  } else if (key == Qt::Key_Backspace) {
    removeOr(charBefore(cursor), cursor);
  } else if (key == Qt::Key_Delete) {
    removeOr(cursor, charAfter(cursor));
  } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    // Passed as typing, so a line break joins the run of characters that one undo takes back.
    edit_.replaceSelection("\n", true);
    edited();
  } else if (key == Qt::Key_Tab && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
    edit_.replaceSelection("\t", true);
    edited();
  } else if (isTypedText(event->text()) && !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
    edit_.replaceSelection(event->text().toUtf8().toStdString(), true);
    edited();
  } else {
    // Left unaccepted, the key goes on to the parent widget.
    event->ignore();
    return;
  }
  event->accept();
}

void TextView::inputMethodEvent(QInputMethodEvent* event) {
  // Only committed text goes in; an event that carries just a composition in progress changes
  // nothing.
  if (busy_ || event->commitString().isEmpty()) return;
  edit_.replaceSelection(event->commitString().toUtf8().toStdString(), true);
  edited();
}

QVariant TextView::inputMethodQuery(Qt::InputMethodQuery query) const {
  if (query == Qt::ImEnabled) return true;
  // The cast is needed because finding the rectangle may lay text out and fill the caches.
  if (query == Qt::ImCursorRectangle) return const_cast<TextView*>(this)->cursorRect();
  return QAbstractScrollArea::inputMethodQuery(query);
}

void TextView::mousePressEvent(QMouseEvent* event) {
  if (busy_) return;
  if (event->button() == Qt::MiddleButton && QApplication::clipboard()->supportsSelection()) {
    // The cursor goes to the click without keeping the anchor, so the text is inserted there and
    // replaces no selection.
    edit_.setCursor(posAt(event->position()));
    const QString text = QApplication::clipboard()->text(QClipboard::Selection);
    if (!text.isEmpty()) insertClipboardText(text);
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  dragging_ = true;
  moveCursor(posAt(event->position()), event->modifiers() & Qt::ShiftModifier);
}

void TextView::mouseMoveEvent(QMouseEvent* event) {
  if (busy_ || !dragging_ || !(event->buttons() & Qt::LeftButton)) return;
  const QPointF at = event->position();
  // Each move event outside the view scrolls one row; the point is then pulled back inside, so the
  // selection reaches to the row at the edge.
  if (at.y() < 0) scrollRows(-1);
  if (at.y() > viewport()->height()) scrollRows(1);
  const QPointF inside(at.x(), std::clamp<qreal>(at.y(), 0, viewport()->height() - 1));
  edit_.setCursor(posAt(inside), true);
  viewport()->update();
}

void TextView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !dragging_) return;
  dragging_ = false;
  offerSelection();
}

void TextView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (busy_ || event->button() != Qt::LeftButton) return;
  const TextBuffer& text = edit_.text();
  // Grows from the clicked position to both sides over word bytes. On a blank between blanks start
  // and end stay equal, and nothing is selected or offered.
  std::size_t start = posAt(event->position());
  std::size_t end = start;
  while (start > 0 && isWordByte(text.at(start - 1))) --start;
  while (end < text.size() && isWordByte(text.at(end))) ++end;
  edit_.select(start, end);
  offerSelection();
  viewport()->update();
}

void TextView::wheelEvent(QWheelEvent* event) {
  const QPoint delta = event->angleDelta();
  if (delta.y() != 0) scrollRows(-delta.y() / 40);  // three rows a notch
  // Goes through the scroll bar, whose signal handler sets horizontal_ and repaints, and whose
  // range limits the move.
  if (delta.x() != 0 && !wrap_) horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta.x());
  event->accept();
}
