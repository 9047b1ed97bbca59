// The view's life and its public side: construction, the blinking cursor, reacting to edits, word
// wrap, and the widget events that only make it lay out again.
#include "platform/qt/display/textView.h"

#include <QApplication>
#include <QScrollBar>

TextView::TextView(QWidget* parent) : QAbstractScrollArea(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_InputMethodEnabled);
  viewport()->setCursor(Qt::IBeamCursor);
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
  // Each tick drags again to the last pointer position, so a pointer held still beyond an edge
  // goes on marking.
  connect(&dragScroll_, &QTimer::timeout, this, [this] { dragTo(dragAt_, true); });
  updateScrollBars();
}

TextView::~TextView() = default;

void TextView::restartBlink() {
  cursorShown_ = true;
  const int flash = QApplication::cursorFlashTime();
  if (hasFocus() && flash > 0) {
    // The flash time is a whole cycle and each timeout flips one phase: 1000 ms gives 500 shown
    // and 500 hidden. Without focus, or at 0, the timer stops in the shown phase.
    blink_.start(flash / 2);
  } else {
    blink_.stop();
  }
}

void TextView::textChanged(bool showCursorToo) {
  // The layouts kept describe the old text, so they go before top_ is clamped or the cursor looked
  // for.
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

void TextView::moveCursor(std::size_t pos, bool select, bool keepColumn) {
  if (!keepColumn) column_ = -1;
  edit_.setCursor(pos, select);
  showCursor();
}

void TextView::setWordWrap(bool wrap) {
  wrap_ = wrap;
  horizontal_ = 0;
  // A stretch and row found under one wrap mode mean nothing in the other; only the top line
  // carries over.
  top_.stretch = 0;
  top_.row = 0;
  setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
  textChanged(false);
}

void TextView::undo() {
  bool undone = false;
  // Running out of memory and having nothing to take back (undone stays false) both leave the text
  // as it was, so nothing is laid out again.
  if (whileMemoryLasts([&] { undone = edit_.undo(); }) && undone) edited();
}

void TextView::redo() {
  bool redone = false;
  if (whileMemoryLasts([&] { redone = edit_.redo(); }) && redone) edited();
}

void TextView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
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
