/*
 * Implements a multi-line text display on top of a QPlainTextEdit. The methods reach the control
 * through withWidget, and text crosses as bytes outside and QString inside, with textFromBytes on
 * the way in and bytesFromText or appendBytesOfText on the way out. Lines are the document's
 * blocks, counted from 0, and positions are character offsets in the document. Whether an undo
 * step is open is kept as a property on the control, which beginUndoStep, endUndoStep and
 * removeAll share. Import inserts at the cursor, while export first collects the bytes and then
 * writes or prints them.
 */
#include "platform/IMultiLineEdit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/fileBytes.h"
#include "platform/qt/byteText.h"
#include "platform/qt/displayFont.h"
#include "platform/qt/events.h"
#include "platform/qt/printer.h"
#include "platform/qt/window.h"

namespace {

// Mouse clicks on the text go to the display's mouse-click handlers first; one that handles a
// click keeps it from the text control.
class ClickFilter : public QObject {
 public:
  ClickFilter(IMultiLineEdit* display, QObject* parent) : QObject(parent), display_(display) {}

  // Returning true stops the event before the text control sees it, and false lets it through. A
  // double click arrives from Qt as press, release, double click, release, so handlers are offered
  // down, up, click, doubleClick, up, click.
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseButtonDblClick) {
      return QObject::eventFilter(watched, event);
    }
    IMouseClickEvent::MouseButton button;
    switch (static_cast<QMouseEvent*>(event)->button()) {
      case Qt::LeftButton:
        button = IMouseClickEvent::button1;
        break;
      case Qt::RightButton:
        button = IMouseClickEvent::button2;
        break;
      case Qt::MiddleButton:
        button = IMouseClickEvent::button3;
        break;
      default:
        // Further buttons have no counterpart among the click events, so the control gets them
        // without the handlers being asked.
        return false;
    }
    auto offer = [&](IMouseClickEvent::MouseAction action) {
      IMouseClickEvent click(button, action);
      return offerEvent<IMouseClickHandler>(display_, [&](IMouseClickHandler& h) { return h.onMouseClicked(click); });
    };
    if (type == QEvent::MouseButtonPress) return offer(IMouseClickEvent::down);
    if (type == QEvent::MouseButtonDblClick) return offer(IMouseClickEvent::doubleClick);
    const bool up = offer(IMouseClickEvent::up);
    // A release is offered twice, as up and as click. The click is offered even when up was
    // handled, which is why up stands on the right of the || and cannot cut the call short.
    return offer(IMouseClickEvent::click) || up;
  }

 private:
  IMultiLineEdit* display_;
};

// Tab stops stay 8 character widths of whatever font the display is given.
class TabStopsFollowFont : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    // Qt keeps the tab stop as a distance in pixels, so it has to be worked out again for each new
    // font. The cast holds because this filter is installed on the edit itself and not on its
    // viewport.
    if (event->type() == QEvent::FontChange) {
      auto* edit = static_cast<QPlainTextEdit*>(watched);
      edit->setTabStopDistance(tabStopDistance(edit->font()));
    }
    return QObject::eventFilter(watched, event);
  }
};

// Inserts text at the document's end; with asNewLine it starts a line of its own unless the last
// line is empty.
void addAtEnd(QPlainTextEdit* edit, const QString& text, bool asNewLine) {
  QTextCursor cursor(edit->document());
  cursor.movePosition(QTextCursor::End);
  // The new line and its text form one edit block, so a single undo takes back both.
  cursor.beginEditBlock();
  // The cursor stands at the end, so its block is the last line. Adding "b" as a line to "a" gives
  // "a\nb", and adding it to "a\n" gives the same, since the empty last line is used.
  if (asNewLine && !cursor.block().text().isEmpty()) cursor.insertBlock();
  cursor.insertText(text);
  cursor.endEditBlock();
}

// Set while an undo step is open.
constexpr const char undoStepProperty[] = "veldsparUndoStep";

}  // namespace

IMultiLineEdit::IMultiLineEdit(unsigned long id, IWindow* parent, IWindow*, const IRectangle& rect, unsigned long)
    : IWindow(id) {
  // Widgets may be created only on the user-interface thread. Capturing by reference is fine
  // because onUiThread returns only after the lambda has run.
  onUiThread([&] {
    ensureQtApplication();
    auto* edit = new QPlainTextEdit(widgetOf(parent));
    edit->setProperty("veldsparId", QVariant::fromValue<qulonglong>(id));
    // The second mouse button's double-click belongs to the program, so no context menu takes it.
    edit->setContextMenuPolicy(Qt::PreventContextMenu);
    // Mouse events of a scroll area arrive at its viewport, so a filter on the edit itself would
    // miss clicks on the text.
    edit->viewport()->installEventFilter(new ClickFilter(this, edit));
    // Installed before setFont, so that the change to the default font already passes through it
    // and sets the tab stops.
    edit->installEventFilter(new TabStopsFollowFont(edit));
    edit->setFont(defaultDisplayFont());
    if (!rect.isEmpty() && edit->parentWidget()) {
      const int parentHeight = edit->parentWidget()->height();  // rect counts from the parent's lower left
      // Qt counts y downward from the parent's top. In a parent 400 high, a rect with bottom 10
      // and top 390 gets y 10 and height 380.
      edit->setGeometry(static_cast<int>(rect.left), parentHeight - static_cast<int>(rect.top),
                        static_cast<int>(rect.right - rect.left), static_cast<int>(rect.top - rect.bottom));
    }
    setNative(makeNativeWindow(edit));
  });
}

IMultiLineEdit::~IMultiLineEdit() = default;

IMultiLineEdit& IMultiLineEdit::removeAll() {
  withWidget<QPlainTextEdit>(this, [](QPlainTextEdit* e) {
    if (!e->property(undoStepProperty).toBool()) {
      e->clear();  // frees the history too
      return;
    }
    // Inside an open undo step the text is deleted as an ordinary edit, which joins the step.
    // Undoing the step then brings the old text back, whereas clear() would drop the history.
    QTextCursor cursor(e->document());
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
  });
  return *this;
}

IString IMultiLineEdit::text() const {
  // The raw text keeps no-break spaces, which toPlainText would turn into plain ones. It separates
  // lines with U+2029, not "\n".
  return withWidget<QPlainTextEdit>(this, [](QPlainTextEdit* e) { return bytesFromText(e->document()->toRawText()); });
}

IString IMultiLineEdit::text(unsigned long line) const {
  return withWidget<QPlainTextEdit>(this, [line](QPlainTextEdit* e) {
    // A larger number would not survive the cast to int. A line past the end below that limit
    // finds an invalid block, whose text is empty, so both cases give an empty string.
    if (line > static_cast<unsigned long>(INT_MAX)) return IString();
    return bytesFromText(e->document()->findBlockByNumber(static_cast<int>(line)).text());
  });
}

unsigned long IMultiLineEdit::numberOfLines() const {
  return withWidget<QPlainTextEdit>(this, [](QPlainTextEdit* e) {
    const QTextDocument* doc = e->document();
    unsigned long lines = static_cast<unsigned long>(doc->blockCount());
    // A block's length includes its separator, so an empty one has length 1. The text "a\nb\n" has
    // three blocks and counts as 2 lines; an empty document has one block and counts as 0.
    if (doc->lastBlock().length() <= 1) --lines;  // an empty last line does not count
    return lines;
  });
}

IMultiLineEdit& IMultiLineEdit::setCursorPosition(unsigned long position) {
  withWidget<QPlainTextEdit>(this, [position](QPlainTextEdit* e) {
    // characterCount includes the final block separator, so the last valid position is one less:
    // for "abc" the count is 4 and the end is 3. Larger positions are clamped while still
    // unsigned, before the cast to int. Moving the cursor also drops any selection.
    const unsigned long end = static_cast<unsigned long>(e->document()->characterCount() - 1);
    QTextCursor cursor = e->textCursor();
    cursor.setPosition(static_cast<int>(position < end ? position : end));
    e->setTextCursor(cursor);
  });
  return *this;
}

unsigned long IMultiLineEdit::cursorPosition() const {
  return withWidget<QPlainTextEdit>(
      this, [](QPlainTextEdit* e) { return static_cast<unsigned long>(e->textCursor().position()); });
}

IMultiLineEdit& IMultiLineEdit::setCursorLinePosition(unsigned long line) {
  withWidget<QPlainTextEdit>(this, [line](QPlainTextEdit* e) {
    const QTextDocument* doc = e->document();
    // A document has at least one block, so last is never negative. Lines past the end go to the
    // start of the last line.
    const int last = doc->blockCount() - 1;
    const QTextBlock block =
        doc->findBlockByNumber(line < static_cast<unsigned long>(last) ? static_cast<int>(line) : last);
    QTextCursor cursor = e->textCursor();
    cursor.setPosition(block.position());
    e->setTextCursor(cursor);
  });
  return *this;
}

unsigned long IMultiLineEdit::cursorLinePosition() const {
  // Counts blocks and not rows on screen, so word wrap does not change the result.
  return withWidget<QPlainTextEdit>(
      this, [](QPlainTextEdit* e) { return static_cast<unsigned long>(e->textCursor().blockNumber()); });
}

IMultiLineEdit& IMultiLineEdit::disableUpdate() {
  // This is a switch, not a counter: one enableUpdate ends any number of disableUpdate calls.
  withWidget<QPlainTextEdit>(this, [](QPlainTextEdit* e) { e->setUpdatesEnabled(false); });
  return *this;
}

IMultiLineEdit& IMultiLineEdit::enableUpdate(bool refresh) {
  withWidget<QPlainTextEdit>(this, [refresh](QPlainTextEdit* e) {
    e->setUpdatesEnabled(true);  // schedules the one repaint itself
    if (refresh) e->viewport()->update();
  });
  return *this;
}

bool IMultiLineEdit::isUpdateEnabled() const {
  return withWidget<QPlainTextEdit>(this, [](QPlainTextEdit* e) { return e->updatesEnabled(); });
}

// The control holds one kind of line end, so on the way in the format changes nothing: CR LF, CR
// and LF each end a line.
IMultiLineEdit& IMultiLineEdit::addLineAsLast(const char* text, EOLFormat) {
  // Null counts as empty text. It still starts a new line when the last line has text in it.
  const QString decoded = textFromBytes(text ? text : "", text ? std::strlen(text) : 0);
  withWidget<QPlainTextEdit>(this, [&](QPlainTextEdit* e) { addAtEnd(e, decoded, true); });
  return *this;
}

IMultiLineEdit& IMultiLineEdit::addAsLast(const char* text, EOLFormat) {
  const QString decoded = textFromBytes(text ? text : "", text ? std::strlen(text) : 0);
  // Continues the last line: adding "c" to "ab" gives "abc".
  withWidget<QPlainTextEdit>(this, [&](QPlainTextEdit* e) { addAtEnd(e, decoded, false); });
  return *this;
}

IMultiLineEdit& IMultiLineEdit::insertLineAtCursor(const char* text) {
  const QString decoded = textFromBytes(text ? text : "", text ? std::strlen(text) : 0);
  withWidget<QPlainTextEdit>(this, [&](QPlainTextEdit* e) {
    QTextCursor cursor = e->textCursor();
    // Only the marking goes, so the selected text is kept and not replaced by the insertion.
    cursor.clearSelection();
    // The inserted text gets a line to itself. With the cursor after "ab" in "abcd", inserting "x"
    // gives "ab\nx\ncd" and leaves the cursor before "cd"; at a line's start no leading line end
    // is added.
    cursor.insertText((cursor.atBlockStart() ? QString() : QStringLiteral("\n")) + decoded + QStringLiteral("\n"));
    e->setTextCursor(cursor);
  });
  return *this;
}

unsigned long IMultiLineEdit::importFromFile(const char* fileName, EOLFormat) {
  std::string bytes;
  // A null name, a failed read and a file of fewer than two bytes all give 0, so the caller cannot
  // tell them apart by the result.
  if (fileName == nullptr || !readRegularFile(fileName, maxFileBytes, &bytes)) return 0;
  return insertBytes(bytes);
}

unsigned long IMultiLineEdit::insertBytes(const std::string& bytes) {
  // The last byte is never inserted, which matches the end mark that exportToFile appends. Four
  // bytes "abc" plus the mark insert "abc" and return 3. The result counts bytes taken, so a CR LF
  // pair counts as 2.
  if (bytes.size() < 2) return 0;
  // Decoded on the calling thread; only the insertion needs the user-interface thread.
  const QString text = textFromBytes(bytes.data(), bytes.size() - 1);
  const bool inserted = withWidget<QPlainTextEdit>(this, [&](QPlainTextEdit* e) {
    QTextCursor cursor = e->textCursor();
    cursor.clearSelection();  // inserted at the cursor: marked text is not replaced
    cursor.insertText(text);  // one edit, however many lines
    e->setTextCursor(cursor);
    return true;
  });
  return inserted ? static_cast<unsigned long>(bytes.size() - 1) : 0;
}

// Format 0 writes CR LF line ends; format 1 the text as the control holds it, with "\n".
unsigned long IMultiLineEdit::exportToFile(const char* fileName, EOLFormat format) {
  const char* lineEnd = format == cfText ? "\r\n" : "\n";
  std::string bytes;
  // Only the copying of the text needs the control. Writing and printing happen afterwards on the
  // calling thread, so a worker's slow save does not hold up the window.
  withWidget<QPlainTextEdit>(this, [&](QPlainTextEdit* e) {
    if (e->document()->isEmpty()) return;
    const QString text = e->document()->toRawText();
    appendBytesOfText(bytes, text.constData(), static_cast<std::size_t>(text.size()), lineEnd);
  });
  if (bytes.empty()) return 0;  // nothing is opened for an empty display
  // Taken before the end mark is added, so the result leaves the mark out. The text "a\nb" in
  // cfText becomes 4 bytes with CR LF, 5 are written, and 4 is returned.
  const std::size_t textBytes = bytes.size();
  bytes += '\x1A';
  // Tested before the file is replaced, so a printer's name never ends up as a file path.
  if (isPrinterName(fileName)) return sendToPrinter(bytes) ? static_cast<unsigned long>(textBytes) : 0;

  // Put in place only once every byte is written: a failed save leaves an old file whole.
  if (fileName == nullptr || replaceFileWith(fileName, bytes) != 0) return 0;
  return static_cast<unsigned long>(textBytes);
}

IMultiLineEdit& IMultiLineEdit::copy() {
  // With nothing selected, the clipboard keeps what it has; the same holds for cut.
  withWidget<QPlainTextEdit>(this, [](QPlainTextEdit* e) { e->copy(); });
  return *this;
}

IMultiLineEdit& IMultiLineEdit::cut() {
  withWidget<QPlainTextEdit>(this, [](QPlainTextEdit* e) { e->cut(); });
  return *this;
}

IMultiLineEdit& IMultiLineEdit::paste() {
  withWidget<QPlainTextEdit>(this, [](QPlainTextEdit* e) { e->paste(); });
  return *this;
}

IMultiLineEdit& IMultiLineEdit::selectRange(unsigned long start, unsigned long end) {
  withWidget<QPlainTextEdit>(this, [start, end](QPlainTextEdit* e) {
    const unsigned long last = static_cast<unsigned long>(e->document()->characterCount() - 1);
    QTextCursor cursor = e->textCursor();
    // The first call places the anchor and the second moves only the cursor, which marks the text
    // between. In "hello" the range 1 to 99 is clamped to 1 to 5 and marks "ello". A start beyond
    // the end marks the same text with the cursor at its front.
    cursor.setPosition(static_cast<int>(start < last ? start : last));
    cursor.setPosition(static_cast<int>(end < last ? end : last), QTextCursor::KeepAnchor);
    e->setTextCursor(cursor);
  });
  return *this;
}

bool IMultiLineEdit::hasSelectedText() const {
  return withWidget<QPlainTextEdit>(this, [](QPlainTextEdit* e) { return e->textCursor().hasSelection(); });
}

// The document joins every edit made while an edit block of any of its cursors is open.
IMultiLineEdit& IMultiLineEdit::beginUndoStep() {
  withWidget<QPlainTextEdit>(this, [](QPlainTextEdit* e) {
    // Steps do not nest: a second begin changes nothing, and the first end closes the step.
    if (e->property(undoStepProperty).toBool()) return;
    // The open block is counted by the document, so it outlasts this temporary cursor and can be
    // closed through another one.
    QTextCursor(e->document()).beginEditBlock();
    e->setProperty(undoStepProperty, true);
  });
  return *this;
}

IMultiLineEdit& IMultiLineEdit::endUndoStep() {
  withWidget<QPlainTextEdit>(this, [](QPlainTextEdit* e) {
    // An end without a begin is ignored, which keeps the begin and end calls on the document
    // balanced.
    if (!e->property(undoStepProperty).toBool()) return;
    QTextCursor(e->document()).endEditBlock();
    e->setProperty(undoStepProperty, false);
  });
  return *this;
}

IMultiLineEdit& IMultiLineEdit::undo() {
  withWidget<QPlainTextEdit>(this, [](QPlainTextEdit* e) { e->undo(); });
  return *this;
}

bool IMultiLineEdit::isChanged() const {
  // Text inserted by the program sets this flag just as typing does, so a caller that wants a
  // loaded text to count as unchanged must call resetChangedFlag afterwards.
  return withWidget<QPlainTextEdit>(this, [](QPlainTextEdit* e) { return e->document()->isModified(); });
}

IMultiLineEdit& IMultiLineEdit::resetChangedFlag() {
  withWidget<QPlainTextEdit>(this, [](QPlainTextEdit* e) { e->document()->setModified(false); });
  return *this;
}

bool IMultiLineEdit::clipboardHasText() {
  return onUiThreadResult([] {
    ensureQtApplication();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // The clipboard may offer no data at all, which counts as having no text.
    return data && data->hasText();
  });
}

IMultiLineEdit& IMultiLineEdit::enableWordWrap(bool wrap) {
  withWidget<QPlainTextEdit>(this, [wrap](QPlainTextEdit* e) {
    // Wrapping changes only the view; the text, its line numbers and what is exported stay the
    // same.
    e->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  });
  return *this;
}

bool IMultiLineEdit::isWordWrap() const {
  return withWidget<QPlainTextEdit>(this,
                                    [](QPlainTextEdit* e) { return e->lineWrapMode() != QPlainTextEdit::NoWrap; });
}
