// The text display on a real QPlainTextEdit: files in and out byte for byte, lines as the program
// counts them, refresh holding, and calls from a worker thread.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QMouseEvent>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QThread>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/IFont.h"
#include "platform/IMultiLineEdit.h"
#include "platform/qt/native.h"
#include "support/displayFont.h"
#include "support/fixtures.h"

namespace {

namespace fs = std::filesystem;

// Pumps the user-interface thread's events until done() or the bound runs out.
bool pumpUntil(const std::function<bool()>& done, int boundMs = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > boundMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

class Display : public ::testing::Test {
 protected:
  IMultiLineEdit display{101, nullptr, nullptr};
  TempDir dir;
};

TEST_F(Display, ImportAndExportKeepEveryByte) {
  struct Row {
    const char* name;
    std::string file;      // imported into the empty display
    std::string shown;     // text() afterwards, line ends as "\n"
    std::string exported;  // what the export writes
  };
  const Row rows[] = {
      {"two lines", "ab\r\nc\x1A", "ab\nc", "ab\r\nc\x1A"},
      {"text ending with a line end", "ab\r\n\x1A", "ab\n", "ab\r\n\x1A"},
      {"CR LF file without end mark loses only its LF", "x\r\ny\r\n", "x\ny\n", "x\r\ny\r\n\x1A"},
      {"lone CR and lone LF each end a line", "a\rb\nc\r\nd!", "a\nb\nc\nd", "a\r\nb\r\nc\r\nd\x1A"},
      {"Latin-1 bytes", "M\xFCller\r\n\xE9t\xE9\x1A", "M\xFCller\n\xE9t\xE9", "M\xFCller\r\n\xE9t\xE9\x1A"},
      {"UTF-8 of one to four bytes", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\x1A",
       "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\x1A"},
      // Valid UTF-8 of the escape characters and of the text document's own separators, and a
      // sequence cut short, must come back as the same bytes.
      {"look-alikes and broken sequences", "\xEF\x9E\x80|\xE2\x80\xA8|\xE2\x80\xA9|\xE2\x82|\xC0\xAF|\xED\xA0\x80.",
       "\xEF\x9E\x80|\xE2\x80\xA8|\xE2\x80\xA9|\xE2\x82|\xC0\xAF|\xED\xA0\x80",
       "\xEF\x9E\x80|\xE2\x80\xA8|\xE2\x80\xA9|\xE2\x82|\xC0\xAF|\xED\xA0\x80\x1A"},
      {"NUL and control bytes", std::string("a\0b\t\x0B\x0Cz\x1A", 8), std::string("a\0b\t\x0B\x0Cz", 7),
       std::string("a\0b\t\x0B\x0Cz\x1A", 8)},
      {"two bytes insert the first", "a\n", "a", "a\x1A"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    display.removeAll();
    writeFile(dir / "in", row.file);
    EXPECT_EQ(display.importFromFile((dir / "in").c_str()), row.file.size() - 1);
    EXPECT_EQ(display.text().str(), row.shown);
    EXPECT_EQ(display.exportToFile((dir / "out").c_str()), row.exported.size() - 1);
    EXPECT_EQ(readFile(dir / "out"), row.exported);
  }
}

TEST_F(Display, ImportThatCannotReadInsertsNothing) {
  struct Row {
    const char* name;
    const char* file;  // null: no such file
  };
  const Row rows[] = {{"missing file", nullptr}, {"empty file", ""}, {"one byte", "x"}};
  display.addAsLast("keep");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = dir / row.name;
    if (row.file) writeFile(path, row.file);
    EXPECT_EQ(display.importFromFile(path.c_str()), 0u);
    EXPECT_EQ(display.text().str(), "keep");
  }
}

// Marked text stays: a load into kept results must not replace what the user happened to select.
TEST_F(Display, ImportGoesInAtTheCursorAndLeavesItBehind) {
  display.addAsLast("start\nend");
  display.selectRange(0, 6);  // marked up to the start of "end", where the cursor stands
  writeFile(dir / "in", "mid\r\n\x1A");
  EXPECT_EQ(display.importFromFile((dir / "in").c_str()), 5u);
  EXPECT_EQ(display.text().str(), "start\nmid\nend");
  EXPECT_EQ(display.cursorPosition(), 10u);
  EXPECT_EQ(display.cursorLinePosition(), 2u);
}

// The insertion of bytes already read, and an undo step that takes in a removal of all the text.
TEST_F(Display, InsertedBytesAndOneUndoStep) {
  display.addAsLast("old\ntext");
  display.setCursorPosition(3);
  display.beginUndoStep();
  display.removeAll();
  EXPECT_EQ(display.insertBytes(std::string("a\r\nb\rc\nd\x1A")), 8u);
  display.endUndoStep();
  EXPECT_EQ(display.text().str(), "a\nb\nc\nd");
  EXPECT_EQ(display.cursorPosition(), 7u);
  EXPECT_EQ(display.insertBytes("x"), 0u) << "fewer than two bytes insert nothing";
  display.undo();
  EXPECT_EQ(display.text().str(), "old\ntext");
}

TEST_F(Display, ExportOfAnEmptyDisplayOpensNoFile) {
  EXPECT_EQ(display.exportToFile((dir / "new").c_str()), 0u);
  EXPECT_FALSE(fs::exists(dir / "new"));
  writeFile(dir / "old", "old");
  EXPECT_EQ(display.exportToFile((dir / "old").c_str()), 0u);
  EXPECT_EQ(readFile(dir / "old"), "old");

  display.addAsLast("x");
  EXPECT_EQ(display.exportToFile((dir / "no such dir/out").c_str()), 0u);
}

TEST_F(Display, CountsLinesAsParagraphsWithoutAnEmptyLastLine) {
  struct Row {
    const char* text;
    unsigned long lines;
    std::vector<std::string> lineTexts;  // lines 0.. and one beyond
  };
  const Row rows[] = {
      {"", 0, {""}},       {"a", 1, {"a", ""}},         {"a\n", 1, {"a", ""}},
      {"\n", 1, {"", ""}}, {"a\n\n", 2, {"a", "", ""}}, {"a\nbc", 2, {"a", "bc", ""}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.text));
    display.removeAll();
    display.addAsLast(row.text);
    EXPECT_EQ(display.numberOfLines(), row.lines);
    for (std::size_t i = 0; i < row.lineTexts.size(); ++i) EXPECT_EQ(display.text(i).str(), row.lineTexts[i]) << i;
  }

  // A line far wider than the display stays one line, wrapped or not.
  display.removeAll();
  editOf(display)->resize(200, 200);
  display.addAsLast(std::string(2000, 'w').c_str());
  display.enableWordWrap(true);
  EXPECT_TRUE(display.isWordWrap());
  EXPECT_EQ(display.numberOfLines(), 1u);
  display.disableWordWrap();
  EXPECT_FALSE(display.isWordWrap());
  EXPECT_EQ(display.numberOfLines(), 1u);
}

TEST_F(Display, CursorLineMovesToTheStartOfALine) {
  display.addAsLast("ab\ncd\nef");
  display.setCursorLinePosition(1);
  EXPECT_EQ(display.cursorLinePosition(), 1u);
  EXPECT_EQ(display.cursorPosition(), 3u);
  display.setCursorLinePosition(99);  // beyond the text: the last line
  EXPECT_EQ(display.cursorLinePosition(), 2u);
  display.setCursorPosition(0);
  EXPECT_EQ(display.cursorLinePosition(), 0u);
  display.setCursorPosition(999);
  EXPECT_EQ(display.cursorPosition(), 8u);
}

TEST_F(Display, AddsAtTheEnd) {
  struct Row {
    const char* name;
    const char* before;
    bool asLine;
    const char* added;
    const char* after;
  };
  const Row rows[] = {
      {"line into an empty display", "", true, "x", "x"},
      {"line after text", "a", true, "x", "a\nx"},
      {"line into an empty last line", "a\n", true, "x", "a\nx"},
      {"text after the last character", "a", false, " V", "a V"},
      {"text after a line end", "a\n", false, "x", "a\nx"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    display.removeAll();
    display.addAsLast(row.before);
    display.setCursorPosition(0);
    if (row.asLine) {
      display.addLineAsLast(row.added);
    } else {
      display.addAsLast(row.added, IMultiLineEdit::noTran);
    }
    EXPECT_EQ(display.text().str(), row.after);
  }
}

TEST_F(Display, EditOperations) {
  display.addAsLast("abc");
  EXPECT_TRUE(display.isChanged());
  display.resetChangedFlag();
  EXPECT_FALSE(display.isChanged());

  display.selectRange(0, 2);
  EXPECT_TRUE(display.hasSelectedText());
  display.copy();
  EXPECT_TRUE(IMultiLineEdit::clipboardHasText());
  display.setCursorPosition(3);
  EXPECT_FALSE(display.hasSelectedText());
  display.paste();
  EXPECT_EQ(display.text().str(), "abcab");
  display.undo();
  EXPECT_EQ(display.text().str(), "abc");
  display.selectRange(0, 1);
  display.cut();
  EXPECT_EQ(display.text().str(), "bc");
  display.selectRange(0, 99);  // to the end
  display.cut();
  EXPECT_EQ(display.text().str(), "");
}

TEST_F(Display, HoldingTheRefreshSuspendsPaintingUntilReleased) {
  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++paints;
      return false;
    }
  } counter;
  QWidget* viewport = editOf(display)->viewport();
  viewport->installEventFilter(&counter);
  display.show();
  ASSERT_TRUE(pumpUntil([&] { return counter.paints > 0; }));

  display.disableUpdate();
  EXPECT_FALSE(display.isUpdateEnabled());
  counter.paints = 0;
  for (int i = 0; i < 50; ++i) display.addLineAsLast("line");
  QCoreApplication::processEvents();
  EXPECT_EQ(counter.paints, 0);

  display.enableUpdate(true);
  EXPECT_TRUE(display.isUpdateEnabled());
  EXPECT_TRUE(pumpUntil([&] { return counter.paints > 0; }));
  viewport->removeEventFilter(&counter);
}

TEST_F(Display, WorkerCallCompletesOnTheUserInterfaceThreadBeforeItReturns) {
  std::vector<QThread*> changedOn;
  QObject::connect(editOf(display)->document(), &QTextDocument::contentsChanged,
                   [&] { changedOn.push_back(QThread::currentThread()); });
  std::atomic<bool> finished{false};
  unsigned long linesSeenByWorker = 0;
  std::thread worker([&] {
    display.addLineAsLast("from the worker");
    linesSeenByWorker = display.numberOfLines();
    finished = true;
  });
  const bool done = pumpUntil([&] { return finished.load(); });
  worker.join();
  ASSERT_TRUE(done);
  EXPECT_EQ(linesSeenByWorker, 1u);
  ASSERT_FALSE(changedOn.empty());
  for (QThread* t : changedOn) EXPECT_EQ(t, QCoreApplication::instance()->thread());
}

TEST_F(Display, PrinterReceivesTheResultsFileBytes) {
  const std::string out = dir / "printed";
  setenv("VELDSPAR_PRINTER", ("dd status=none of=" + out).c_str(), 1);
  display.addAsLast("one\ntwo \xE9\n");
  EXPECT_EQ(display.exportToFile("PRN"), 12u);
  EXPECT_TRUE(pumpUntil([&] { return readFile(out) == "one\r\ntwo \xE9\r\n\x1A"; })) << readFile(out);

  // A spooler that cannot be started shows nothing and reports that nothing was written.
  setenv("VELDSPAR_PRINTER", (dir / "no-such-spooler").c_str(), 1);
  EXPECT_EQ(display.exportToFile("PRN"), 0u);
  unsetenv("VELDSPAR_PRINTER");
}

TEST_F(Display, ColoursAndFont) {
  display.setBackgroundColor(IColor(1, 2, 3));
  display.setForegroundColor(IColor(250, 251, 252));
  EXPECT_EQ(display.backgroundColor(), IColor(1, 2, 3));
  EXPECT_EQ(display.foregroundColor(), IColor(250, 251, 252));

  display.resetColor(IWindow::background);
  display.resetColor(IWindow::foreground);
  const QPalette system = QApplication::palette(editOf(display));
  EXPECT_EQ(display.backgroundColor().asRGBLong(), system.color(QPalette::Base).rgb() & 0xFFFFFFu);
  EXPECT_EQ(display.foregroundColor().asRGBLong(), system.color(QPalette::Text).rgb() & 0xFFFFFFu);

  display.setFont(IFont("Courier", 14));
  EXPECT_EQ(IFont(&display).name().str(), "Courier");
  EXPECT_EQ(IFont(&display).pointSize(), 14u);
}

// Reports line up: a new display shows the desktop's fixed-width font at its size, and tab stops stand
// every 8 character widths of whatever font the display shows.
TEST_F(Display, FixedWidthDefaultFontAndTabStopsOfEightCharacters) {
  const QFontInfo shown(editOf(display)->font());
  const QFontInfo desktopFixed(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  EXPECT_TRUE(shown.fixedPitch()) << shown.family().toStdString();
  EXPECT_EQ(shown.family().toStdString(), desktopFixed.family().toStdString());
  EXPECT_EQ(shown.pointSize(), desktopFixed.pointSize());
  EXPECT_EQ(IFont(&display), IFont());  // the font made without a window is the same

  const std::optional<IFont> fonts[] = {std::nullopt, IFont("DejaVu Serif", 13), IFont("DejaVu Sans Mono", 17)};
  for (const std::optional<IFont>& font : fonts) {
    SCOPED_TRACE(font ? font->name().str() : std::string("default"));
    if (font) display.setFont(*font);
    EXPECT_NEAR(shownTabWidth(display), eightCharacterWidths(display), 0.5);
  }
}

// Offers mouse clicks to the display's handlers; the one for button 2's double-click takes it.
TEST_F(Display, MouseClicksReachTheHandlers) {
  struct Recorder : IMouseClickHandler {
    std::vector<std::pair<int, int>> clicks;
    bool onMouseClicked(IMouseClickEvent& e) override {
      clicks.emplace_back(e.mouseButton(), e.mouseAction());
      return e.mouseButton() == IMouseClickEvent::button2 && e.mouseAction() == IMouseClickEvent::doubleClick;
    }
  } recorder;
  recorder.handleEventsFor(&display);
  QWidget* viewport = editOf(display)->viewport();
  auto send = [&](QEvent::Type type, Qt::MouseButton button) {
    QMouseEvent event(type, QPointF(5, 5), viewport->mapToGlobal(QPointF(5, 5)), button, button, Qt::NoModifier);
    QApplication::sendEvent(viewport, &event);
    return event.isAccepted();
  };
  send(QEvent::MouseButtonPress, Qt::RightButton);
  send(QEvent::MouseButtonRelease, Qt::RightButton);
  send(QEvent::MouseButtonDblClick, Qt::RightButton);
  send(QEvent::MouseButtonDblClick, Qt::LeftButton);
  using E = IMouseClickEvent;
  const std::vector<std::pair<int, int>> expected = {{E::button2, E::down},
                                                     {E::button2, E::up},
                                                     {E::button2, E::click},
                                                     {E::button2, E::doubleClick},
                                                     {E::button1, E::doubleClick}};
  EXPECT_EQ(recorder.clicks, expected);
}

}  // namespace
