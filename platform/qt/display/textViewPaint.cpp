// Painting: the stretches on screen with the selection and the cursor, and where the cursor stands.
#include "platform/qt/display/textView.h"

#include <QPainter>
#include <algorithm>

// Draws the placed stretches, giving each its own part of the selection, and finds the cursor's
// rectangle from the same list. A cursor between two stretches belongs to the later one, and to
// the earlier only at the end of the line, so it is drawn once.
bool TextView::holdsCursor(const Placed& p) const {
  const std::size_t cursor = edit_.cursor();
  const Stretch& s = *p.stretch;
  return cursor >= s.start && (cursor < s.end || (cursor == s.end && s.end == edit_.text().lineEnd(p.first.line)));
}

// Empty when the cursor's stretch is not among those placed.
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
    // The selection is cut to the stretch: 3990 to 4010 over a cut at 4001 becomes 3990 to 4001
    // here and 4001 to 4010 in the next. One that only touches an edge adds nothing.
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
