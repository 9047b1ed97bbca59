#include "platform/IMultiLineEdit.h"

#include <unistd.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/IMessageBox.h"
#include "platform/descriptorWrite.h"
#include "platform/fileBytes.h"
#include "platform/qt/display/byteText.h"
#include "platform/qt/display/textMemory.h"
#include "platform/qt/displayFont.h"
#include "platform/qt/events.h"
#include "platform/qt/printer.h"
#include "platform/qt/display/textView.h"
#include "platform/qt/window.h"

namespace {

// Mouse clicks on the text go to the display's mouse-click handlers first; one that handles a
// click keeps it from the text control.
class ClickFilter : public QObject {
 public:
  ClickFilter(IMultiLineEdit* display, QObject* parent) : QObject(parent), display_(display) {}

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
        return false;
    }
    auto offer = [&](IMouseClickEvent::MouseAction action) {
      IMouseClickEvent click(button, action);
      return offerEvent<IMouseClickHandler>(display_, [&](IMouseClickHandler& h) { return h.onMouseClicked(click); });
    };
    if (type == QEvent::MouseButtonPress) return offer(IMouseClickEvent::down);
    if (type == QEvent::MouseButtonDblClick) return offer(IMouseClickEvent::doubleClick);
    const bool up = offer(IMouseClickEvent::up);
    return offer(IMouseClickEvent::click) || up;
  }

 private:
  IMultiLineEdit* display_;
};

// Files go in and out in pieces of this size: each piece is one short call on the user-interface
// thread, and between two pieces the window answers.
constexpr std::size_t pieceBytes = std::size_t{4} << 20;

// Lets the window answer between two pieces when a file goes in or out on the user-interface thread:
// it repaints and its timers run, while the user's keys and clicks wait for the end, so no command
// (another load, a search, an exit) runs in the middle of this one.
void answerBetweenPieces() {
  if (onUserInterfaceThread()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// While a worker moves text in or out in pieces, the window's own commands that would change the
// text, the cursor or the selection do nothing: the pieces go in at the cursor and must fit together.
bool transferRunning(const IMultiLineEdit* display) {
  return onUserInterfaceThread() && withWidget<TextView>(display, [](TextView* v) { return v->isBusy(); });
}

// One transfer's hold on the display's input: taken inside a call on the user-interface thread, given
// back once, at the latest when it goes.
class BusyHold {
 public:
  explicit BusyHold(const IMultiLineEdit* display) : display_(display) {}
  BusyHold(const BusyHold&) = delete;
  BusyHold& operator=(const BusyHold&) = delete;
  ~BusyHold() { release(); }

  void take(TextView* view) {
    if (!held_) view->holdBusy();
    held_ = true;
  }
  void release() {
    if (!held_) return;
    withWidget<TextView>(display_, [](TextView* v) { v->releaseBusy(); });
    held_ = false;
  }

 private:
  const IMultiLineEdit* display_;
  bool held_ = false;
};

// bytes with every "\n" written as lineEnd.
void appendWithLineEnd(std::string& out, const std::string& bytes, const char* lineEnd) {
  if (std::strcmp(lineEnd, "\n") == 0) {
    out += bytes;
    return;
  }
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  while (const void* found = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
    const char* lf = static_cast<const char*>(found);
    out.append(p, static_cast<std::size_t>(lf - p));
    out += lineEnd;
    p = lf + 1;
  }
  out.append(p, static_cast<std::size_t>(end - p));
}

std::string withLineFeeds(const char* text) {
  std::string bytes;
  bool afterCR = false;
  if (text) appendWithLineFeeds(bytes, text, std::strlen(text), afterCR);
  return bytes;
}

// The title and text of the box that says there was not enough memory, and whether the last change
// of the program's failed for that.
constexpr const char noMemoryTitleProperty[] = "veldsparNoMemoryTitle";
constexpr const char noMemoryTextProperty[] = "veldsparNoMemoryText";
constexpr const char lackedMemoryProperty[] = "veldsparLackedMemory";

// Runs a change of the program's to the text; false, and the user told, when it could not get its memory.
template <class Change>
bool changeWhileMemoryLasts(TextView* view, Change change) {
  view->setProperty(lackedMemoryProperty, false);
  return view->whileMemoryLasts(change);
}

// Inserts bytes at the text's end; with asNewLine they start a line of their own unless the last
// line is empty. One undo step.
void addAtEnd(TextView* view, std::string bytes, bool asNewLine) {
  TextEditing& edit = view->editing();
  const TextBuffer& text = edit.text();
  const bool added = changeWhileMemoryLasts(view, [&] {
    const std::size_t last = text.lineCount() - 1;
    if (asNewLine && text.lineEnd(last) > text.lineStart(last)) bytes.insert(0, 1, '\n');
    edit.insert(text.size(), bytes.data(), bytes.size());
  });
  if (added) view->textChanged(false);
}

// Runs work off the window's thread: on a worker, there and then; on the user-interface thread, on a
// short-lived thread of its own while the window goes on answering (the user's input waits), or
// here when no thread can be had. The window's thread sees the end by a short timer, so the other
// thread makes no call that needs memory: short of it, a failure there could not be caught.
template <class Work>
void awayFromWindow(Work work) {
  if (!onUserInterfaceThread()) {
    work();
    return;
  }
  std::atomic<bool> done{false};
  std::optional<QEventLoop> loop;
  std::optional<QTimer> poll;
  std::thread helper;
  try {
    loop.emplace();
    poll.emplace();
    poll->setInterval(1);
    QObject::connect(&*poll, &QTimer::timeout, &*loop, [&] {
      if (done.load()) loop->quit();
    });
    helper = std::thread([&] {
      work();
      done.store(true);
    });
  } catch (const std::exception&) {  // no thread (system_error), or no memory for one (bad_alloc)
    work();
    return;
  }
  poll->start();
  loop->exec(QEventLoop::ExcludeUserInputEvents);
  helper.join();
}

// Commits a replacement; a big file is flushed to disk away from the window.
int commitAnswering(FileReplacement& file, std::uint64_t size) {
  if (size <= pieceBytes) return file.commit();
  int result = 0;
  awayFromWindow([&] { result = file.commit(); });
  return result;
}

// Out in pieces of a megabyte: each is held twice, as the display has it and with its line ends.
constexpr std::size_t exportPieceBytes = std::size_t{1} << 20;

// The display's text copied out a piece at a time, its line ends as lineEnd, under a hold on the
// display's input. Every buffer is got when it is made (std::bad_alloc, nothing held, when that
// fails), so that nothing on the way runs short once a file is opened.
class PieceExport {
 public:
  PieceExport(IMultiLineEdit* display, const char* lineEnd) : display_(display), lineEnd_(lineEnd), hold_(display) {
    raw_.reserve(exportPieceBytes);
    out_.reserve(2 * exportPieceBytes + 1);
    total_ = withWidget<TextView>(display, [&](TextView* v) {
      v->setProperty(lackedMemoryProperty, false);
      hold_.take(v);
      lineEnds_ = v->editing().text().lineCount() - 1;
      return v->editing().text().size();
    });
  }
  PieceExport(const PieceExport&) = delete;
  PieceExport& operator=(const PieceExport&) = delete;

  // The bytes of the text as written, the end mark not counted.
  std::uint64_t textBytes() const { return total_ + (std::strcmp(lineEnd_, "\n") == 0 ? 0 : lineEnds_); }

  // Hands the pieces to write(bytes, n), which returns false to stop, the end mark after the last;
  // the window answers between two. False when write stopped it.
  template <class Write>
  bool copyOut(Write write) {
    for (std::size_t offset = 0; offset < total_; offset += exportPieceBytes) {
      if (offset > 0) answerBetweenPieces();
      raw_.clear();
      withWidget<TextView>(display_, [&](TextView* v) { v->editing().text().appendTo(raw_, offset, exportPieceBytes); });
      out_.clear();
      appendWithLineEnd(out_, raw_, lineEnd_);
      if (offset + exportPieceBytes >= total_) out_ += '\x1A';
      if (!write(out_.data(), out_.size())) return false;
    }
    return true;
  }

  void release() { hold_.release(); }

 private:
  IMultiLineEdit* display_;
  const char* lineEnd_;
  BusyHold hold_;
  std::string raw_;
  std::string out_;
  std::size_t total_ = 0;
  std::size_t lineEnds_ = 0;
};

// Prints the text: copied out into a file of its own first, so that the display takes input again
// while the spooler runs.
bool printText(PieceExport& text) {
  const int fd = openPrintFile();
  if (fd < 0) return false;
  const bool copied = text.copyOut([fd](const char* bytes, std::size_t n) { return writeAll(fd, bytes, n); });
  text.release();
  const bool printed = copied && sendToPrinter(fd);
  close(fd);
  return printed;
}

// Saves the text: put in place only once every byte is written, so a failed save leaves an old file whole.
bool saveText(PieceExport& text, const char* fileName) {
  FileReplacement file;
  const std::uint64_t size = text.textBytes() + 1;
  if (file.open(fileName, size) != 0) return false;
  const bool copied = text.copyOut([&](const char* bytes, std::size_t n) { return file.write(bytes, n) == 0; });
  text.release();
  return copied && commitAnswering(file, size) == 0;
}

}  // namespace

IMultiLineEdit::IMultiLineEdit(unsigned long id, IWindow* parent, IWindow*, const IRectangle& rect, unsigned long)
    : IWindow(id) {
  onUiThread([&] {
    ensureQtApplication();
    auto* view = new TextView(widgetOf(parent));
    view->setProperty("veldsparId", QVariant::fromValue<qulonglong>(id));
    // The second mouse button's double-click belongs to the program, so no context menu takes it.
    view->setContextMenuPolicy(Qt::PreventContextMenu);
    view->viewport()->installEventFilter(new ClickFilter(this, view));
    view->setFont(defaultDisplayFont());
    view->setNoMemoryTeller([this, view] {
      view->setProperty(lackedMemoryProperty, true);
      IMessageBox box(this);
      box.setTitle(IString(view->property(noMemoryTitleProperty).toByteArray().toStdString()));
      box.show(IString(view->property(noMemoryTextProperty).toByteArray().toStdString()),
               IMessageBox::okButton | IMessageBox::warningIcon | IMessageBox::applicationModal |
                   IMessageBox::moveable);
    });
    if (!rect.isEmpty() && view->parentWidget()) {
      const int parentHeight = view->parentWidget()->height();  // rect counts from the parent's lower left
      view->setGeometry(static_cast<int>(rect.left), parentHeight - static_cast<int>(rect.top),
                        static_cast<int>(rect.right - rect.left), static_cast<int>(rect.top - rect.bottom));
    }
    setNative(makeNativeWindow(view));
  });
}

IMultiLineEdit::~IMultiLineEdit() = default;

IMultiLineEdit& IMultiLineEdit::removeAll() {
  if (transferRunning(this)) return *this;
  withWidget<TextView>(this, [](TextView* v) {
    v->editing().eraseAll();
    v->textChanged(true);
  });
  return *this;
}

// A worker takes a big text in pieces, a call for each, so the window answers in between; the
// display takes no input meanwhile, so the pieces fit together.
IString IMultiLineEdit::text() const {
  if (onUserInterfaceThread()) {
    return withWidget<TextView>(this, [](TextView* v) { return IString(v->editing().text().slice(0, SIZE_MAX)); });
  }
  BusyHold hold(this);
  const std::size_t total = withWidget<TextView>(this, [&](TextView* v) {
    hold.take(v);
    return v->editing().text().size();
  });
  std::string bytes;
  bytes.reserve(total);
  for (std::size_t offset = 0; offset < total; offset += pieceBytes) {
    withWidget<TextView>(this, [&](TextView* v) { v->editing().text().appendTo(bytes, offset, pieceBytes); });
  }
  hold.release();
  return IString(std::move(bytes));
}

IString IMultiLineEdit::text(unsigned long line) const {
  return withWidget<TextView>(this, [line](TextView* v) {
    const TextBuffer& text = v->editing().text();
    if (line >= text.lineCount()) return IString();
    return IString(text.slice(text.lineStart(line), text.lineEnd(line) - text.lineStart(line)));
  });
}

unsigned long IMultiLineEdit::numberOfLines() const {
  return withWidget<TextView>(this, [](TextView* v) {
    const TextBuffer& text = v->editing().text();
    const std::size_t last = text.lineCount() - 1;
    // an empty last line does not count
    return static_cast<unsigned long>(text.lineEnd(last) == text.lineStart(last) ? last : last + 1);
  });
}

IMultiLineEdit& IMultiLineEdit::setCursorPosition(unsigned long position) {
  if (transferRunning(this)) return *this;
  withWidget<TextView>(this, [position](TextView* v) {
    v->editing().setCursor(position);
    v->showCursor();
  });
  return *this;
}

unsigned long IMultiLineEdit::cursorPosition() const {
  return withWidget<TextView>(this, [](TextView* v) { return static_cast<unsigned long>(v->editing().cursor()); });
}

IMultiLineEdit& IMultiLineEdit::setCursorLinePosition(unsigned long line) {
  if (transferRunning(this)) return *this;
  withWidget<TextView>(this, [line](TextView* v) {
    const TextBuffer& text = v->editing().text();
    v->editing().setCursor(text.lineStart(std::min<std::size_t>(line, text.lineCount() - 1)));
    v->showCursor();
  });
  return *this;
}

unsigned long IMultiLineEdit::cursorLinePosition() const {
  return withWidget<TextView>(this, [](TextView* v) {
    return static_cast<unsigned long>(v->editing().text().lineOf(v->editing().cursor()));
  });
}

IMultiLineEdit& IMultiLineEdit::disableUpdate() {
  withWidget<TextView>(this, [](TextView* v) { v->setUpdatesEnabled(false); });
  return *this;
}

IMultiLineEdit& IMultiLineEdit::enableUpdate(bool refresh) {
  withWidget<TextView>(this, [refresh](TextView* v) {
    v->setUpdatesEnabled(true);  // schedules the one repaint itself
    if (refresh) v->viewport()->update();
  });
  return *this;
}

bool IMultiLineEdit::isUpdateEnabled() const {
  return withWidget<TextView>(this, [](TextView* v) { return v->updatesEnabled(); });
}

// The display holds one kind of line end, so on the way in the format changes nothing: CR LF, CR
// and LF each end a line.
IMultiLineEdit& IMultiLineEdit::addLineAsLast(const char* text, EOLFormat) {
  if (transferRunning(this)) return *this;
  std::string bytes = withLineFeeds(text);
  withWidget<TextView>(this, [&](TextView* v) { addAtEnd(v, std::move(bytes), true); });
  return *this;
}

IMultiLineEdit& IMultiLineEdit::addAsLast(const char* text, EOLFormat) {
  if (transferRunning(this)) return *this;
  std::string bytes = withLineFeeds(text);
  withWidget<TextView>(this, [&](TextView* v) { addAtEnd(v, std::move(bytes), false); });
  return *this;
}

IMultiLineEdit& IMultiLineEdit::insertLineAtCursor(const char* text) {
  if (transferRunning(this)) return *this;
  std::string bytes = withLineFeeds(text);
  withWidget<TextView>(this, [&](TextView* v) {
    TextEditing& edit = v->editing();
    const TextBuffer& shown = edit.text();
    const std::size_t at = edit.cursor();
    const bool inserted = changeWhileMemoryLasts(v, [&] {
      if (at != shown.lineStart(shown.lineOf(at))) bytes.insert(0, 1, '\n');
      bytes += '\n';
      edit.setCursor(at);
      edit.insert(at, bytes.data(), bytes.size());
    });
    if (inserted) v->textChanged(true);
  });
  return *this;
}

namespace {

// Faults a room in from its far end on the window's thread, a few megabytes between the window's
// events, while another thread fills it from the front: fresh pages, which the kernel must clear
// (and a virtual machine may have to fetch from its host), then cost each thread part of the time.
// The filler tells how far it got; the faulting stops short of that, or when it goes. Made, run and
// destroyed on the window's thread.
class RoomFaulting : public QObject {
 public:
  RoomFaulting(QObject* parent, char* room, std::size_t bytes) : QObject(parent), room_(room), unfaulted_(bytes) {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { faultSome(); });
    timer_.start();
  }
  std::atomic<std::size_t> filled{0};  // by the filler
  static constexpr std::size_t sliceBytes = std::size_t{4} << 20;  // some milliseconds of fresh pages

 private:
  void faultSome() {
    const std::size_t ahead = filled.load(std::memory_order_relaxed) + sliceBytes;
    if (unfaulted_ <= ahead) {
      timer_.stop();
      return;
    }
    const std::size_t from = std::max(ahead, unfaulted_ - sliceBytes);
    prefaultForWriting(room_ + from, unfaulted_ - from);
    unfaulted_ = from;
  }
  char* room_;
  std::size_t unfaulted_;  // the room's bytes from here on are faulted in
  QTimer timer_;
};

// Puts bytes in at the display's cursor as one edit, the window's thread doing no more than the
// bookkeeping. Its calls on that thread: room for all of the bytes is made (a room that grows goes to
// the text's end first), text behind the cursor (results kept below a new report) moved out of its
// way a few megabytes a call, the room faulted in from its far end between the window's events while
// it is filled, and at the end the bytes written there are taken in with their line index. Off that
// thread (on the worker, or on a helper thread while the window answers) the bytes are written into
// the room with their line ends turned into "\n" and their line starts found in the same pass.
// Meanwhile the display holds its input, no other
// transfer begins, and nothing changes the text, so the room stays where it is; the window reads only
// the text, never the room. When memory runs short none of it goes in and the user is told.
class PieceInsertion {
 public:
  PieceInsertion(IMultiLineEdit* display, std::size_t expected) : display_(display), expected_(expected) {}
  PieceInsertion(const PieceInsertion&) = delete;
  PieceInsertion& operator=(const PieceInsertion&) = delete;

  // fill writes at most expected bytes at the room it is given, their line starts after the 0 that
  // starts are given, and returns how many bytes go in, or -1 when they cannot be had; it runs off the
  // window's thread and tells by filled how many bytes it has written so far. True when they went in.
  template <class Fill>
  bool insert(Fill fill) {
    BusyHold hold(display_);
    char* room = nullptr;
    if (!begin(hold)) return finish(hold, [](TextEditing&) { return false; });
    bool growing = true;
    while (growing) {
      growing = withWidget<TextView>(display_, [&](TextView* v) {
        bool grown = false;
        lackedMemory_ = !v->whileMemoryLasts([&] { grown = v->editing().growRoom(expected_, pieceBytes); });
        return !grown && !lackedMemory_;
      });
      if (growing) answerBetweenPieces();
    }
    if (lackedMemory_) return finish(hold, [](TextEditing&) { return false; });
    bool moving = true;
    while (moving) {
      moving = withWidget<TextView>(display_, [&](TextView* v) {
        TextEditing& edit = v->editing();
        if (!edit.makeRoom(0, pieceBytes)) return true;
        room = edit.roomAt(start_, 0);
        // A room of two slices or less the filler faults in by itself, as it does where no memory is left.
        try {
          if (expected_ > 2 * RoomFaulting::sliceBytes) faulting_ = std::make_unique<RoomFaulting>(v, room, expected_);
        } catch (const std::bad_alloc&) {
        }
        return false;
      });
      if (moving) answerBetweenPieces();
    }
    std::atomic<std::size_t> unused{0};
    std::atomic<std::size_t>& filled = faulting_ ? faulting_->filled : unused;
    long written = -1;
    bool lacked = false;
    TextBuffer::Index index;
    awayFromWindow([&] {
      try {
        std::vector<std::size_t> starts{0};
        written = fill(room, starts, filled);
        if (written > 0) index = text_->indexWith(start_, static_cast<std::size_t>(written), std::move(starts));
      } catch (const std::bad_alloc&) {
        lacked = true;
      }
    });
    return finish(hold, [&](TextEditing& edit) {
      if (lacked) throw std::bad_alloc();
      if (written <= 0) return false;
      edit.insertIndexed(start_, static_cast<std::size_t>(written), std::move(index));
      return true;
    });
  }

 private:
  // The display's input held and the place noted; false when another transfer is under way.
  bool begin(BusyHold& hold) {
    return withWidget<TextView>(display_, [&](TextView* v) {
      if (v->isBusy()) return false;
      hold.take(v);
      TextEditing& edit = v->editing();
      edit.setCursor(edit.cursor());  // inserted at the cursor: marked text is not replaced
      start_ = edit.cursor();
      text_ = &edit.text();
      return true;
    });
  }

  // take changes the text and says whether it did; memory running short there changes nothing and
  // is told. Then the input goes free.
  template <class Take>
  bool finish(BusyHold& hold, Take take) {
    const bool taken = withWidget<TextView>(display_, [&](TextView* v) {
      faulting_.reset();
      bool done = false;
      if (!v->whileMemoryLasts([&] { done = take(v->editing()); })) lackedMemory_ = true;
      v->setProperty(lackedMemoryProperty, lackedMemory_);
      if (done) v->textChanged(true);
      return done;
    });
    // A text that went just before (the last report) lent its memory, if it could; the rest goes.
    TextBuffer::dropSetAside();
    hold.release();
    return taken;
  }

  IMultiLineEdit* display_;
  std::size_t expected_;
  std::size_t start_ = 0;
  const TextBuffer* text_ = nullptr;
  bool lackedMemory_ = false;
  std::unique_ptr<RoomFaulting> faulting_;  // on the window's thread while the room is filled
};

}  // namespace

IMultiLineEdit::ImportCheck IMultiLineEdit::checkImport(const char* fileName) {
  std::size_t size = 0;
  const int fd = fileName ? openRegularFile(fileName, maxFileBytes, &size) : -1;
  if (fd < 0) return fileName && errno == EFBIG ? tooLarge : notImportable;
  close(fd);
  return size >= 2 ? importable : notImportable;
}

unsigned long IMultiLineEdit::importFromFile(const char* fileName, EOLFormat format) {
  std::size_t size = 0;
  return importFromDescriptor(fileName ? openRegularFile(fileName, maxFileBytes, &size) : -1, format);
}

namespace {

// Room for the line starts of a text of size bytes, guessed from the lines of its first read bytes
// with a quarter to spare, so that the index is not copied again and again as it grows: the index
// of a text gone, where it has about that room, else new room, whose pages never used are never
// touched. Where the guess cannot be had, the index grows as it goes.
void reserveLineStarts(std::vector<std::size_t>& starts, std::size_t read, std::size_t size) {
  if (read == 0 || read >= size) return;
  const double perByte = static_cast<double>(starts.size()) / static_cast<double>(read);
  const auto lines = static_cast<std::size_t>(perByte * 1.25 * static_cast<double>(size)) + 1024;
  std::vector<std::size_t> kept = TextBuffer::takeSetAsideIndex(lines);
  if (kept.capacity() >= lines) {
    kept.assign(starts.begin(), starts.end());
    starts.swap(kept);
    return;
  }
  try {
    starts.reserve(lines);
  } catch (const std::exception&) {
    // the index grows as it goes
  }
}

}  // namespace

// Read on the calling thread in pieces, from the file's start, never more than the size the file had
// when the import began (a file of the kernel's that says 0 and gives gigabytes takes nothing). The
// last byte read is held back until the next piece shows it was not the file's last.
unsigned long IMultiLineEdit::importFromDescriptor(int fd, EOLFormat) {
  std::size_t size = 0;
  if (fd >= 0 && checkRegularDescriptor(fd, maxFileBytes, &size) != 0) {
    close(fd);
    fd = -1;
  }
  if (fd < 0) {
    withWidget<TextView>(this, [](TextView* v) { v->setProperty(lackedMemoryProperty, false); });
    return 0;
  }
  // Read in blocks that stay in the processor's cache, each turned into the room from there. A read
  // lands 64 bytes past a page start, with the byte held back just ahead of it: on some processors
  // the kernel copies into a place 1 to 31 bytes past a page start at a fifth of its speed.
  constexpr std::size_t blockBytes = std::size_t{1} << 17;
  constexpr std::size_t lead = 64;
  struct alignas(4096) Block {
    char bytes[lead + blockBytes];
  };
  std::size_t read = 0;
  const bool inserted = PieceInsertion(this, size).insert([&](char* room, std::vector<std::size_t>& starts,
                                                              std::atomic<std::size_t>& filled) -> long {
    const std::unique_ptr<Block> block(new Block);
    char* const at = block->bytes + lead;
    std::size_t written = 0;
    bool afterCR = false;
    std::size_t holding = 0;
    while (read < size) {
      const long n = readSome(fd, at, std::min(blockBytes, size - read), read);
      if (n < 0) return -1;
      if (n == 0) break;
      read += static_cast<std::size_t>(n);
      written += copyWithLineFeeds(at - holding, holding + static_cast<std::size_t>(n) - 1, room + written, afterCR,
                                   &starts, written);
      at[-1] = at[n - 1];
      if (holding == 0) reserveLineStarts(starts, read, size);
      holding = 1;
      filled.store(written, std::memory_order_relaxed);
    }
    return static_cast<long>(written);
  });
  close(fd);
  return inserted && read >= 2 ? static_cast<unsigned long>(read - 1) : 0;
}

unsigned long IMultiLineEdit::insertBytes(const std::string& bytes) {
  if (bytes.size() < 2) return 0;
  const std::size_t taken = bytes.size() - 1;
  const bool inserted = PieceInsertion(this, taken).insert([&](char* room, std::vector<std::size_t>& starts,
                                                               std::atomic<std::size_t>&) {
    bool afterCR = false;
    return static_cast<long>(copyWithLineFeeds(bytes.data(), taken, room, afterCR, &starts, 0));
  });
  return inserted ? static_cast<unsigned long>(taken) : 0;
}

IMultiLineEdit& IMultiLineEdit::setNoMemoryBox(const IString& title, const IString& text) {
  withWidget<TextView>(this, [&](TextView* v) {
    v->setProperty(noMemoryTitleProperty, QByteArray(title.c_str()));
    v->setProperty(noMemoryTextProperty, QByteArray(text.c_str()));
  });
  return *this;
}

bool IMultiLineEdit::lackedMemory() const {
  return withWidget<TextView>(this, [](TextView* v) { return v->property(lackedMemoryProperty).toBool(); });
}

// Format 0 writes CR LF line ends; format 1 the text as the display holds it, with "\n". Copied
// out of the display in pieces under a hold, which goes before the disk flushes the file or the
// spooler runs: the display takes input again meanwhile. No whole copy of the text is ever made.
unsigned long IMultiLineEdit::exportToFile(const char* fileName, EOLFormat format) {
  if (fileName == nullptr) return 0;
  try {
    PieceExport text(this, format == cfText ? "\r\n" : "\n");
    if (text.textBytes() == 0) return 0;  // nothing is opened for an empty display
    const bool written = isPrinterName(fileName) ? printText(text) : saveText(text, fileName);
    return written ? static_cast<unsigned long>(text.textBytes()) : 0;
  } catch (const std::bad_alloc&) {
    try {
      withWidget<TextView>(this, [](TextView* v) { v->setProperty(lackedMemoryProperty, true); });
    } catch (const std::bad_alloc&) {
      // not even for that: the caller sees a failure all the same
    }
    return 0;
  }
}

IMultiLineEdit& IMultiLineEdit::copy() {
  withWidget<TextView>(this, [](TextView* v) { v->copy(); });
  return *this;
}

IMultiLineEdit& IMultiLineEdit::cut() {
  if (transferRunning(this)) return *this;
  withWidget<TextView>(this, [](TextView* v) { v->cut(); });
  return *this;
}

IMultiLineEdit& IMultiLineEdit::paste() {
  if (transferRunning(this)) return *this;
  withWidget<TextView>(this, [](TextView* v) { v->paste(); });
  return *this;
}

IMultiLineEdit& IMultiLineEdit::selectRange(unsigned long start, unsigned long end) {
  if (transferRunning(this)) return *this;
  withWidget<TextView>(this, [start, end](TextView* v) { v->select(start, end); });
  return *this;
}

bool IMultiLineEdit::hasSelectedText() const {
  return withWidget<TextView>(this, [](TextView* v) { return v->editing().hasSelection(); });
}

IMultiLineEdit& IMultiLineEdit::beginUndoStep() {
  withWidget<TextView>(this, [](TextView* v) { v->editing().beginStep(); });
  return *this;
}

IMultiLineEdit& IMultiLineEdit::endUndoStep() {
  withWidget<TextView>(this, [](TextView* v) { v->editing().endStep(); });
  return *this;
}

IMultiLineEdit& IMultiLineEdit::undo() {
  if (transferRunning(this)) return *this;
  withWidget<TextView>(this, [](TextView* v) { v->undo(); });
  return *this;
}

bool IMultiLineEdit::isChanged() const {
  return withWidget<TextView>(this, [](TextView* v) { return v->editing().isChanged(); });
}

IMultiLineEdit& IMultiLineEdit::resetChangedFlag() {
  withWidget<TextView>(this, [](TextView* v) { v->editing().resetChanged(); });
  return *this;
}

bool IMultiLineEdit::clipboardHasText() {
  return onUiThreadResult([] {
    ensureQtApplication();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
  });
}

IMultiLineEdit& IMultiLineEdit::enableWordWrap(bool wrap) {
  withWidget<TextView>(this, [wrap](TextView* v) { v->setWordWrap(wrap); });
  return *this;
}

bool IMultiLineEdit::isWordWrap() const {
  return withWidget<TextView>(this, [](TextView* v) { return v->wordWrap(); });
}
