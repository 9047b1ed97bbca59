// The display's widget: shows and edits a TextEditing. Only what is on screen is laid out (Qt's
// QTextLayout); a line longer than a few thousand bytes is laid out in stretches, only those on
// screen, and the layouts are kept for the lines around the view only. The vertical scroll bar
// counts lines; with word wrap the top may stand inside a line, and for a text of not too many lines
// the scroll bar counts its rows as estimated from line lengths.
// Its members are defined by concern in textView.cpp and textViewLayout, -Scroll, -Paint,
// -Clipboard and -Input.cpp. Private to the layer.
#pragma once

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QMimeData>
#include <QTextLayout>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/qt/display/rowEstimate.h"
#include "platform/qt/display/textEditing.h"

class TextView : public QAbstractScrollArea {
 public:
  explicit TextView(QWidget* parent);
  ~TextView() override;

  TextEditing& editing() { return edit_; }
  const TextEditing& editing() const { return edit_; }
  // After editing() was changed from outside: lays out again and repaints; with showCursor the view
  // scrolls to the cursor.
  void textChanged(bool showCursor);
  // While a transfer holds it (its text going in or out in pieces) the view takes no input. Each
  // transfer takes and gives back a hold of its own, so one ending leaves the others held.
  void holdBusy() { ++busy_; }
  void releaseBusy() { --busy_; }
  bool isBusy() const { return busy_ > 0; }
  // Scrolls so that the cursor is on screen.
  void showCursor();
  // Where the cursor stands in the viewport; empty when it is not on screen.
  QRectF cursorRect();

  void setWordWrap(bool wrap);
  bool wordWrap() const { return wrap_; }
  // Marks from anchor to cursor and offers what is marked as the primary selection.
  void select(std::size_t anchor, std::size_t cursor);
  void copy();
  void cut();
  void paste();
  // The window system's primary selection. Where the platform has none (the offscreen one), the
  // process keeps its own, so marking and the middle-click paste work alike there.
  static const QMimeData* primarySelection();
  void undo();
  void redo();
  // Runs an edit. One that cannot get its memory has changed nothing (TextEditing fails as a whole)
  // and the user is told; false then.
  template <class Edit>
  bool whileMemoryLasts(Edit edit) {
    try {
      edit();
      return true;
    } catch (const std::bad_alloc&) {
      if (tellNoMemory_) tellNoMemory_();
      return false;
    }
  }
  // How the user is told that there was not enough memory.
  void setNoMemoryTeller(std::function<void()> tell) { tellNoMemory_ = std::move(tell); }
  // How many lines' layouts the view holds now, summed over its caches by line (for tests).
  std::size_t cachedLineLayouts() const { return stretchStarts_.size() + stretchOffsets_.size(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void scrollContentsBy(int, int) override { viewport()->update(); }
  bool focusNextPrevChild(bool) override { return false; }  // Tab types a tab
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  // One laid-out stretch of a line.
  struct Stretch {
    std::size_t start = 0;  // bytes of the text
    std::size_t end = 0;
    QTextLayout layout;
    std::vector<std::uint32_t> unitByte;  // byte (from start) of each UTF-16 unit, and of the end
    int rows = 1;
    qreal width = 0;  // of its widest row
  };
  // A screen row: the line, its stretch and the row within that stretch.
  struct Row {
    std::size_t line = 0;
    std::size_t stretch = 0;
    int row = 0;
    bool operator<(const Row& o) const {
      return line != o.line ? line < o.line : stretch != o.stretch ? stretch < o.stretch : row < o.row;
    }
    bool operator==(const Row& o) const { return line == o.line && stretch == o.stretch && row == o.row; }
  };
  // A stretch as it stands on screen: its layout's origin in viewport coordinates.
  struct Placed {
    Stretch* stretch;
    QPointF origin;
    Row first;
  };

  static constexpr qreal margin = 4;  // between the text and the view's left and right edges

  // Layout (textViewLayout.cpp).
  int rowHeight() const;
  void forgetLayout();
  // Drops the layouts of lines far from the view, so that scrolling through the text keeps memory
  // bounded.
  void trimLayout();
  const std::vector<std::size_t>& stretchStarts(std::size_t line);
  Stretch& stretch(std::size_t line, std::size_t index);
  int unitOf(const Stretch& s, std::size_t pos) const;
  std::size_t posOf(const Stretch& s, int unit) const { return s.start + s.unitByte[static_cast<std::size_t>(unit)]; }
  bool nextRow(Row& r);
  bool prevRow(Row& r);
  Row rowOf(std::size_t pos);
  std::vector<Placed> placed();
  // Without wrap: where each stretch of the line begins, and where the last ends, estimated from its
  // characters (a tab as a whole tab stop), so that no stretch off screen is laid out. Exact for a
  // fixed-width font and text without tabs.
  const std::vector<qreal>& stretchOffsets(std::size_t line);
  std::size_t posAt(QPointF point);
  qreal xOfCursor();
  std::size_t posInRowAt(const Row& r, qreal x);
  std::size_t posInLineAt(std::size_t line, qreal x);

  // Scrolling (textViewScroll.cpp).
  int visibleRows() const;
  bool scrollsByRows() const;
  // When scrolling by rows: the estimate brought up to date with the text, the width and the font.
  const RowEstimate& rowEstimate();
  std::size_t scrollValueOf(const Row& top);
  Row topOfScrollValue(std::size_t value);
  void clampTop();
  // The top that shows the text's last row at the bottom of the view: the furthest the view scrolls.
  Row lastTop();
  void updateScrollBars();
  void scrollRows(int rows);

  // Painting (textViewPaint.cpp).
  bool holdsCursor(const Placed& p) const;

  // The clipboard (textViewClipboard.cpp).
  void offerSelection();
  // The bytes that pasted data stand for: the program's own exactly, the text of another program as
  // it gave it; line ends as "\n".
  static std::string pastedBytes(const QMimeData* data);
  void insertPasted(const std::string& bytes);

  // Input (textViewInput.cpp): the cursor taken to a point dragged to, the view scrolled toward it
  // while it lies beyond an edge.
  void dragTo(QPointF at, bool scroll);

  // The view itself (textView.cpp).
  void moveCursor(std::size_t pos, bool select, bool keepColumn = false);
  void restartBlink();
  void edited();

  TextEditing edit_;
  std::function<void()> tellNoMemory_;
  bool wrap_ = false;
  int busy_ = 0;  // holds of the transfers under way
  bool dragging_ = false;
  bool syncing_ = false;
  bool cursorShown_ = true;  // the blinking cursor's phase
  QTimer blink_;
  QTimer dragScroll_;  // scrolls on while a drag holds the pointer beyond an edge
  QPointF dragAt_;
  QElapsedTimer sinceDoubleClick_;  // a press soon after a double-click, near it, is a triple click
  QPointF doubleClickAt_;
  Row top_;
  qreal horizontal_ = 0;
  qreal widestShown_ = 0;  // without wrap: the right end of the widest line placed so far
  int wheelRest_ = 0;  // wheel angle not yet scrolled by, in eighths of a degree
  qreal column_ = -1;  // the x that up and down keep, -1 when none
  std::size_t columnCursor_ = 0;  // where up or down left the cursor: column_ holds only there
  std::map<std::pair<std::size_t, std::size_t>, std::unique_ptr<Stretch>> stretches_;
  std::map<std::size_t, std::vector<std::size_t>> stretchStarts_;
  std::map<std::size_t, std::vector<qreal>> stretchOffsets_;
  RowEstimate rowEstimate_;
};
