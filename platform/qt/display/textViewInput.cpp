// Input: keys, the input method, the mouse (marking, the middle-click paste) and the wheel.
#include "platform/qt/display/textView.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <algorithm>
#include <cctype>

#include "platform/qt/display/byteText.h"

namespace {

// Bytes from 0x80 up count as word bytes, so the word loops never stop inside a multi-byte UTF-8
// character. The cast matters: std::isalnum is undefined for a negative char.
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
    // A high surrogate alone is no character; it needs its low half before the pair can be judged
    // printable.
    return text.size() > 1 && text.at(1).isLowSurrogate() && QChar::isPrint(QChar::surrogateToUcs4(first, text.at(1)));
  }
  return first.isPrint() || first.category() == QChar::Other_Format;
}

}  // namespace

void TextView::keyPressEvent(QKeyEvent* event) {
  if (busy_) return;
  const TextBuffer& text = edit_.text();
  const std::size_t cursor = edit_.cursor();
  const std::size_t anchorBefore = edit_.anchor();
  const Qt::KeyboardModifiers mods = event->modifiers();
  const bool shift = mods & Qt::ShiftModifier;
  const bool ctrl = mods & Qt::ControlModifier;
  const int key = event->key();
  // Steps back over at most three continuation bytes, then checks that the character found there
  // ends exactly at pos. For a two-byte character ending at 2, back goes from 1 to 0 and the
  // length 2 matches, giving 0. Where it does not match, as with a stray byte, the cursor moves a
  // single byte.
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
    // At least one byte, so that the cursor gets past bytes that form no character.
    return pos + std::max<std::size_t>(1, utf8Length(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
  };
  // The blanks and signs before pos go first, then the word: from the end of "foo, " this gives 0.
  // wordAfter takes the word first, so from 0 in "foo, bar" it gives 5, the start of the next
  // word.
  auto wordBefore = [&](std::size_t pos) {
    while (pos > 0 && !isWordByte(text.at(pos - 1))) --pos;
    while (pos > 0 && isWordByte(text.at(pos - 1))) --pos;
    return pos;
  };
  auto wordAfter = [&](std::size_t pos) {
    while (pos < text.size() && isWordByte(text.at(pos))) ++pos;
    while (pos < text.size() && !isWordByte(text.at(pos))) ++pos;
    return pos;
  };
  // A selection is removed instead of the range. An empty range, as from Backspace at the start of
  // the text, changes nothing.
  auto removeOr = [&](std::size_t from, std::size_t to) {
    const bool removed = whileMemoryLasts([&] {
      if (edit_.hasSelection()) {
        edit_.replaceSelection({});
      } else if (from < to) {
        edit_.erase(from, to - from);
      }
    });
    if (removed) edited();
  };
  auto type = [&](const std::string& bytes) {
    if (whileMemoryLasts([&] { edit_.replaceSelection(bytes, true); })) edited();
  };
  // Moves up (negative) or down by screen rows, keeping the x in column_ so that passing a short
  // line does not lose it. If the text ends on the way, the cursor stops in the last row reached.
  // If not even one row could be passed, it goes to the very start or end of the text: Down on the
  // last row leaves rows at 1 and gives text.size().
  auto vertical = [&](int rows) {
    if (column_ < 0 || columnCursor_ != cursor) column_ = xOfCursor();  // the cursor was moved otherwise
    Row r = rowOf(cursor);
    bool moved = false;
    for (; rows > 0 && nextRow(r); --rows) moved = true;
    for (; rows < 0 && prevRow(r); ++rows) moved = true;
    std::size_t pos = rows > 0 ? text.size() : 0;
    if (moved || rows == 0) pos = wrap_ ? posInRowAt(r, column_) : posInLineAt(r.line, column_);
    moveCursor(pos, shift, true);
    // Read back after the move, since setCursor clamps; the next Up or Down compares its cursor
    // with this to tell whether column_ still holds.
    columnCursor_ = edit_.cursor();
  };

  // The ends of the cursor's screen row: of its line without wrap. A wrapped row ends before the blank
  // it breaks at, so that the cursor stays on the row.
  auto rowStart = [&] {
    if (!wrap_) return text.lineStart(text.lineOf(cursor));
    const Row r = rowOf(cursor);
    const Stretch& s = stretch(r.line, r.stretch);
    return posOf(s, s.layout.lineAt(r.row).textStart());
  };
  auto rowEnd = [&] {
    const Row r = rowOf(cursor);
    Row next = r;
    // A next row on another line means that this is the line's last row, which has no break to
    // stay in front of.
    if (!wrap_ || !nextRow(next) || next.line != r.line) return text.lineEnd(r.line);
    const Stretch& s = stretch(r.line, r.stretch);
    const QTextLine row = s.layout.lineAt(r.row);
    const int end = row.textStart() + row.textLength();
    // For a row "foo " starting at unit 0, end is 4 and unit 3 is a space, so the cursor goes to
    // 3; at 4 it would stand at the start of the next row.
    return posOf(s, end > row.textStart() && s.layout.text().at(end - 1).isSpace() ? end - 1 : end);
  };

  // The shortcuts are tested before the plain keys: Shift+Delete would otherwise reach the Delete
  // branch and erase without copying.
  if (event->matches(QKeySequence::Copy) || (key == Qt::Key_Insert && mods == Qt::ControlModifier)) {
    copy();
  } else if (event->matches(QKeySequence::Cut) || (key == Qt::Key_Delete && mods == Qt::ShiftModifier)) {
    cut();
  } else if (event->matches(QKeySequence::Paste) || (key == Qt::Key_Insert && mods == Qt::ShiftModifier)) {
    paste();
  } else if (event->matches(QKeySequence::Redo) || (key == Qt::Key_Y && mods == Qt::ControlModifier) ||
             (key == Qt::Key_Z && mods == (Qt::ControlModifier | Qt::ShiftModifier))) {
    redo();
  } else if (event->matches(QKeySequence::Undo)) {
    undo();
  } else if (event->matches(QKeySequence::SelectAll)) {
    select(0, text.size());
  } else if (key == Qt::Key_Left) {
    // Without Shift a selection collapses to its near end, and the cursor takes no further step.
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
    // One row less than the view holds, so that a row of the old page stays in sight; the cursor
    // then moves by the same count.
    scrollRows(-(visibleRows() - 1));
    vertical(-(visibleRows() - 1));
  } else if (key == Qt::Key_PageDown) {
    scrollRows(visibleRows() - 1);
    vertical(visibleRows() - 1);
  } else if (key == Qt::Key_Home) {
    moveCursor(ctrl ? 0 : rowStart(), shift);
  } else if (key == Qt::Key_End) {
    moveCursor(ctrl ? text.size() : rowEnd(), shift);
  } else if (key == Qt::Key_Backspace) {
    removeOr(ctrl ? wordBefore(cursor) : charBefore(cursor), cursor);
  } else if (key == Qt::Key_Delete) {
    removeOr(cursor, ctrl ? wordAfter(cursor) : charAfter(cursor));
  } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    type("\n");
  } else if (key == Qt::Key_Tab && !(mods & (Qt::ControlModifier | Qt::AltModifier))) {
    type("\t");
  } else if (isTypedText(event->text()) && !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
    type(event->text().toUtf8().toStdString());
  } else {
    // Returns before the accept below, so that a key not used here can go on to the parent widget.
    event->ignore();
    return;
  }
  // Offered only when this key changed the selection's ends, which are compared with those taken
  // at the top.
  if (edit_.hasSelection() && (edit_.cursor() != cursor || edit_.anchor() != anchorBefore)) offerSelection();
  event->accept();
}

void TextView::inputMethodEvent(QInputMethodEvent* event) {
  // Only committed text is inserted; an event that merely updates the composition has an empty
  // commit string and ends here.
  if (busy_ || event->commitString().isEmpty()) return;
  const std::string typed = event->commitString().toUtf8().toStdString();
  if (whileMemoryLasts([&] { edit_.replaceSelection(typed, true); })) edited();
}

QVariant TextView::inputMethodQuery(Qt::InputMethodQuery query) const {
  if (query == Qt::ImEnabled) return true;
  // cursorRect is not const, while Qt's query is.
  if (query == Qt::ImCursorRectangle) return const_cast<TextView*>(this)->cursorRect();
  return QAbstractScrollArea::inputMethodQuery(query);
}

void TextView::mousePressEvent(QMouseEvent* event) {
  if (busy_) return;
  if (event->button() == Qt::MiddleButton) {
    // Taken before the cursor moves: what this view marked is read when asked for.
    const std::string bytes = pastedBytes(primarySelection());
    // Setting the cursor without keeping the anchor drops the selection, so the paste goes in at
    // the pointer and replaces nothing.
    edit_.setCursor(posAt(event->position()));
    insertPasted(bytes);
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  const QPointF at = event->position();
  if (sinceDoubleClick_.isValid() && sinceDoubleClick_.elapsed() < QApplication::doubleClickInterval() &&
      (at - doubleClickAt_).manhattanLength() < QApplication::startDragDistance()) {
    // A triple click marks the line with its line end.
    sinceDoubleClick_.invalidate();
    const TextBuffer& text = edit_.text();
    const std::size_t line = text.lineOf(posAt(at));
    // The mark runs to the start of the next line and so takes in the line end; the last line has
    // none after it and stops at the end of the text.
    edit_.select(text.lineStart(line), line + 1 < text.lineCount() ? text.lineStart(line + 1) : text.size());
    offerSelection();
    showCursor();
    return;
  }
  dragging_ = true;
  moveCursor(posAt(at), event->modifiers() & Qt::ShiftModifier);
}

void TextView::mouseMoveEvent(QMouseEvent* event) {
  if (busy_ || !dragging_ || !(event->buttons() & Qt::LeftButton)) return;
  dragAt_ = event->position();
  dragTo(dragAt_, !dragScroll_.isActive());  // once scrolling on, the timer sets the pace
}

void TextView::dragTo(QPointF at, bool scroll) {
  // The timer may tick once more after a transfer has taken hold, so the check stands here as well
  // as in the mouse events.
  if (!dragging_ || busy_) {
    dragScroll_.stop();
    return;
  }
  const qreal width = viewport()->width();
  const qreal height = viewport()->height();
  const int down = at.y() < 0 ? -1 : at.y() > height ? 1 : 0;
  const int right = wrap_ ? 0 : at.x() < 0 ? -1 : at.x() > width ? 1 : 0;
  if (down == 0 && right == 0) {
    dragScroll_.stop();
  } else if (!dragScroll_.isActive()) {
    dragScroll_.start(50);
  }
  if (scroll && down != 0) scrollRows(down);
  if (scroll && right != 0) {
    QScrollBar* bar = horizontalScrollBar();
    bar->setValue(bar->value() + right * 2 * fontMetrics().horizontalAdvance(QLatin1Char(' ')));
  }
  // The point is brought back inside the view, so that posAt looks up a row on screen: at y 700 in
  // a view 600 high, 599 is used.
  const QPointF inside(std::clamp<qreal>(at.x(), 0, width - 1), std::clamp<qreal>(at.y(), 0, height - 1));
  edit_.setCursor(posAt(inside), true);
  viewport()->update();
}

void TextView::mouseReleaseEvent(QMouseEvent* event) {
  // busy_ is not asked here, so a drag still ends when a transfer began during it. The selection
  // is offered once now, not at every move.
  if (event->button() != Qt::LeftButton || !dragging_) return;
  dragging_ = false;
  dragScroll_.stop();
  offerSelection();
}

void TextView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (busy_ || event->button() != Qt::LeftButton) return;
  sinceDoubleClick_.start();
  doubleClickAt_ = event->position();
  const TextBuffer& text = edit_.text();
  // Grows both ways from the byte clicked: position 5 in "foo bar" marks 4 to 7. Between two bytes
  // that belong to no word the selection stays empty.
  std::size_t start = posAt(event->position());
  std::size_t end = start;
  while (start > 0 && isWordByte(text.at(start - 1))) --start;
  while (end < text.size() && isWordByte(text.at(end))) ++end;
  edit_.select(start, end);
  offerSelection();
  viewport()->update();
}

// Works while the view is busy too, since scrolling changes no text.
void TextView::wheelEvent(QWheelEvent* event) {
  const QPoint delta = event->angleDelta();
  if (delta.y() != 0) {
    if (wheelRest_ != 0 && (wheelRest_ > 0) != (delta.y() < 0)) wheelRest_ = 0;  // turned back
    wheelRest_ -= delta.y();
    // Small steps add up until they make a row: three deltas of 15 bring wheelRest_ to -45, which
    // scrolls one row up and leaves -5 for the next event.
    const int rows = wheelRest_ / 40;  // three rows a notch
    wheelRest_ -= rows * 40;
    if (rows != 0) scrollRows(rows);
  }
  if (delta.x() != 0 && !wrap_) horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta.x());
  event->accept();
}
