// The text display on its real widget: files in and out byte for byte, lines as the program counts
// them, editing by keys and mouse, refresh holding, and calls from a worker thread.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QClipboard>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <QThread>
#include <sys/resource.h>
#include <unistd.h>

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
#include "support/modal.h"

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

// The bytes as the display holds them: CR LF, a lone CR and a lone LF each one "\n".
std::string withLineFeeds(const std::string& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    out += bytes[i] == '\r' ? '\n' : bytes[i];
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
  }
  return out;
}

// Files of several megabytes go in piece by piece: a line end split between two pieces must still
// be one line end, whatever byte falls on the border.
TEST_F(Display, BigImportKeepsLineEndsAcrossItsPieces) {
  for (std::size_t phase = 0; phase < 6; ++phase) {
    SCOPED_TRACE(phase);
    std::string file(phase, 'p');
    while (file.size() < (std::size_t{9} << 20)) file += "ab\rc\r\n";
    file += "end\r\n";
    writeFile(dir / "big", file);
    display.removeAll();
    display.addAsLast("kept");
    display.setCursorPosition(2);
    ASSERT_EQ(display.importFromFile((dir / "big").c_str()), file.size() - 1);
    const std::string inserted = withLineFeeds(file.substr(0, file.size() - 1));
    ASSERT_EQ(display.text().str(), "ke" + inserted + "pt");
    EXPECT_EQ(display.cursorPosition(), 2 + inserted.size());
    display.undo();  // the whole import is one step
    EXPECT_EQ(display.text().str(), "kept");
  }
}

// Line ends are found 64 bytes at a time: lines of every length up to a few blocks, each kind
// of line end, must give the same lines wherever they fall, also across the pieces of a big file.
TEST_F(Display, ImportedLinesAreTheFilesWhateverTheirLengthAndLineEnd) {
  const char* const ends[] = {"\r\n", "\n", "\r"};
  std::string file;
  std::vector<std::string> lines;
  for (int round = 0; file.size() < (std::size_t{5} << 20); ++round) {
    for (std::size_t length = 0; length <= 200; ++length) {
      lines.push_back(std::string(length, static_cast<char>('a' + (length + round) % 26)));
      file += lines.back() + ends[length == 0 ? 0 : (length + round) % 3];  // "\r" then "\n" would be one end
    }
  }
  file += "last!";
  lines.push_back("last");
  writeFile(dir / "lines", file);
  ASSERT_EQ(display.importFromFile((dir / "lines").c_str()), file.size() - 1);
  ASSERT_EQ(display.numberOfLines(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ASSERT_EQ(display.text(static_cast<unsigned long>(i)).str(), lines[i]) << "line " << i;
  }
  EXPECT_EQ(display.text().str(), withLineFeeds(file.substr(0, file.size() - 1)));
}

// Load File and Save As run on the user-interface thread; a big file must not stop the window from
// answering until it is all in or out.
TEST_F(Display, WindowAnswersDuringABigImportAndExport) {
  const std::string text(std::size_t{12} << 20, 'x');
  writeFile(dir / "big", text + "\x1A");
  int ticks = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
  timer.start(0);
  EXPECT_EQ(display.importFromFile((dir / "big").c_str()), text.size());
  EXPECT_GT(ticks, 0) << "import";
  ticks = 0;
  EXPECT_EQ(display.exportToFile((dir / "saved").c_str()), text.size());
  EXPECT_GT(ticks, 0) << "export";
  EXPECT_EQ(readFile(dir / "saved"), text + "\x1A");
}

// From a worker, the report goes in while the window answers, and the window never shows a part of it.
TEST_F(Display, WorkerImportLeavesTheWindowAnswering) {
  std::string file;
  while (file.size() < (std::size_t{16} << 20)) file += "a line of the report\r\n";
  writeFile(dir / "report", file + "\x1A");
  const unsigned long lines = file.size() / 22;
  std::vector<unsigned long> seen;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] { seen.push_back(display.numberOfLines()); });
  const auto helpersBefore = editOf(display)->children().size();
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    display.importFromFile((dir / "report").c_str());
    finished = true;
  });
  timer.start(0);
  const bool done = pumpUntil([&] { return finished.load(); }, 60000);
  worker.join();
  ASSERT_TRUE(done);
  EXPECT_EQ(editOf(display)->children().size(), helpersBefore) << "nothing of the import's left on the window";
  EXPECT_EQ(display.numberOfLines(), lines);
  EXPECT_GT(std::count(seen.begin(), seen.end(), 0ul), 0) << "the window answered while the report went in";
  EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [&](unsigned long n) { return n == 0 || n == lines; }));

  // The worker takes the whole text back the same way, in pieces that fit together.
  finished = false;
  std::string taken;
  std::thread reader([&] {
    taken = display.text().str();
    finished = true;
  });
  const bool read = pumpUntil([&] { return finished.load(); }, 60000);
  reader.join();
  ASSERT_TRUE(read);
  EXPECT_TRUE(taken == withLineFeeds(file)) << taken.size();
}

// The window's own edit commands, given while a worker's report goes in piece by piece, change
// nothing: the report arrives whole and in order, and no piece lands where a command put the cursor.
TEST_F(Display, CommandsDuringAWorkersImportLeaveItWhole) {
  std::string file;
  while (file.size() < (std::size_t{16} << 20)) file += "a line of the report\r\n";
  writeFile(dir / "report", file + "\x1A");
  display.addAsLast("kept\n");
  display.setCursorPosition(0);
  std::atomic<bool> finished{false};
  int commands = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    if (!editOf(display)->isBusy()) return;  // only while the report goes in
    ++commands;
    switch (commands % 5) {
      case 0: display.addAsLast("typed"); break;
      case 1: display.selectRange(0, 5); break;
      case 2: display.paste(); break;
      case 3: display.undo(); break;
      default: display.setCursorPosition(3); break;
    }
  });
  timer.start(0);
  std::thread worker([&] {
    display.importFromFile((dir / "report").c_str());
    finished = true;
  });
  const bool done = pumpUntil([&] { return finished.load(); }, 60000);
  worker.join();
  timer.stop();
  ASSERT_TRUE(done);
  EXPECT_GT(commands, 0);
  EXPECT_TRUE(display.text().str() == withLineFeeds(file) + "kept\n") << display.text().size();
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

// Regression: removing all the text outside an undo step dropped the history, so nothing brought the
// text back.
TEST_F(Display, RemovingAllTheTextIsUndone) {
  display.addAsLast("old\ntext");
  display.removeAll();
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

// Keys on the display edit bytes: a character of several bytes goes as one, a byte that is no
// UTF-8 as one character of its own.
TEST_F(Display, KeysEditTheText) {
  struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* text;
  };
  const Key left{Qt::Key_Left, Qt::NoModifier, ""}, shiftLeft{Qt::Key_Left, Qt::ShiftModifier, ""},
      shiftRight{Qt::Key_Right, Qt::ShiftModifier, ""},
      back{Qt::Key_Backspace, Qt::NoModifier, ""}, del{Qt::Key_Delete, Qt::NoModifier, ""},
      enter{Qt::Key_Return, Qt::NoModifier, "\r"}, down{Qt::Key_Down, Qt::NoModifier, ""},
      up{Qt::Key_Up, Qt::NoModifier, ""}, home{Qt::Key_Home, Qt::NoModifier, ""},
      end{Qt::Key_End, Qt::NoModifier, ""}, z{Qt::Key_Z, Qt::NoModifier, "Z"}, undo{Qt::Key_Z, Qt::ControlModifier, ""},
      altS{Qt::Key_S, Qt::AltModifier, "s"}, a{Qt::Key_A, Qt::NoModifier, "a"}, tab{Qt::Key_Tab, Qt::NoModifier, "\t"},
      selectAll{Qt::Key_A, Qt::ControlModifier, ""}, emoji{Qt::Key_unknown, Qt::NoModifier, "\xF0\x9F\x98\x80"},
      nonJoiner{Qt::Key_unknown, Qt::NoModifier, "\xE2\x80\x8C"}, redoY{Qt::Key_Y, Qt::ControlModifier, ""},
      ctrlBack{Qt::Key_Backspace, Qt::ControlModifier, ""}, ctrlDel{Qt::Key_Delete, Qt::ControlModifier, ""},
      redoShiftZ{Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, ""};
  struct Row {
    const char* name;
    std::string text;
    unsigned long cursor;
    std::vector<Key> keys;
    std::string after;
    unsigned long cursorAfter;
  };
  const Row rows[] = {
      {"typing", "x", 1, {a, z}, "xaZ", 3},
      {"backspace takes a whole character", "a\xC3\xA9", 3, {back}, "a", 1},
      {"backspace takes a byte that is no UTF-8", "a\xE9\xE9", 3, {back}, "a\xE9", 2},
      {"delete at a line end joins the lines", "ab\ncd", 2, {del}, "abcd", 2},
      {"return splits the line", "abcd", 2, {enter}, "ab\ncd", 3},
      {"left steps over a whole character", "\xC3\xA9", 2, {left, z}, "Z\xC3\xA9", 1},
      {"typing replaces the selection", "abc", 3, {shiftLeft, shiftLeft, z}, "aZ", 2},
      {"down and up keep the column", "aaa\naa\naaaaa", 2, {down, down}, "aaa\naa\naaaaa", 9},
      {"up after select all starts from the end", "abcdef\nabcdef\nabcdef", 1, {down, selectAll, up},
       "abcdef\nabcdef\nabcdef", 13},
      {"up on the first line goes to its start", "aaa\naa", 2, {up}, "aaa\naa", 0},
      {"home and end of the line", "ab\ncd", 4, {home, z, end, z}, "ab\nZcdZ", 7},
      {"undo of typing", "x", 1, {a, a, undo}, "x", 1},
      {"redo by ctrl+y", "x", 1, {a, undo, redoY}, "xa", 2},
      {"redo by ctrl+shift+z, step by step", "x", 1, {a, back, undo, undo, redoShiftZ}, "xa", 2},
      {"ctrl+backspace deletes the word before the cursor", "one two three", 7, {ctrlBack}, "one  three", 4},
      {"ctrl+delete deletes the word after the cursor and its blank", "one two three", 4, {ctrlDel}, "one three", 4},
      {"ctrl+delete with a selection deletes the selection", "one two", 0, {shiftRight, ctrlDel}, "ne two", 0},
      {"nothing to redo after a new edit", "x", 1, {a, undo, z, redoY}, "xZ", 2},
      {"alt with a letter types nothing", "x", 1, {altS}, "x", 1},
      {"tab types a tab, it does not move the focus", "x", 1, {tab}, "x\t", 2},
      {"a character beyond the first plane and a zero-width non-joiner", "x", 1, {emoji, nonJoiner},
       "x\xF0\x9F\x98\x80\xE2\x80\x8C", 8},
  };
  QWidget* view = editOf(display);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    display.removeAll();
    display.addAsLast(row.text.c_str());
    display.setCursorPosition(row.cursor);
    for (const Key& key : row.keys) {
      QKeyEvent press(QEvent::KeyPress, key.key, key.modifiers, QString::fromUtf8(key.text));
      QApplication::sendEvent(view, &press);
    }
    EXPECT_EQ(display.text().str(), row.after);
    EXPECT_EQ(display.cursorPosition(), row.cursorAfter);
  }
}

TEST_F(Display, ClipboardKeysKeepBytesThatAreNoUtf8) {
  QWidget* view = editOf(display);
  auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(view, &event);
  };
  display.addAsLast("M\xFCller\nzwei");
  display.selectRange(0, 99);
  press(Qt::Key_Delete, Qt::ShiftModifier);  // cut
  EXPECT_EQ(display.text().str(), "");
  press(Qt::Key_Insert, Qt::ShiftModifier);  // paste
  press(Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(display.text().str(), "M\xFCller\nzweiM\xFCller\nzwei");
}

// Short memory never ends the program: an insertion, a paste or typing over a big selection that
// cannot get its memory changes nothing, and a box says so. Each runs in a child whose address space
// ends a little above what it uses once the text is there.
TEST_F(Display, EditsThatFindNoMemoryChangeNothingAndSaySo) {
  QWidget* view = editOf(display);
  const std::string big(std::size_t{48} << 20, 'e');
  auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers, const char* text = "") {
    QKeyEvent event(QEvent::KeyPress, key, modifiers, QString::fromUtf8(text));
    QApplication::sendEvent(view, &event);
  };
  struct Row {
    const char* name;
    std::string shown;  // the text before and after
    std::function<void()> prepare;
    std::function<void()> edit;
  };
  const Row rows[] = {
      {"insertion of bytes", "keep\nthis", [] {}, [&] { display.insertBytes(big); }},
      {"paste", "keep\nthis", [&] { QApplication::clipboard()->setText(QString::fromLatin1(big.c_str())); },
       [&] { press(Qt::Key_V, Qt::ControlModifier); }},
      {"typing over a big selection, whose bytes undo would keep", "k" + big,
       [&] { display.selectRange(1, big.size() + 1); }, [&] { press(Qt::Key_Z, Qt::NoModifier, "z"); }},
  };
  display.setNoMemoryBox("the title", "no memory");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    display.removeAll();
    display.addAsLast(row.shown.c_str());
    row.prepare();
    const int result = runInChild([&] {
      alarm(60);
      ModalAnswerer answerer("OK");
      if (!limitMemoryToUsePlus(std::size_t{16} << 20)) return 2;
      row.edit();
      const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
      setrlimit(RLIMIT_AS, &unlimited);
      if (display.text().str() != row.shown) return 3;
      return answerer.seen().size() == 1 && answerer.seen()[0].text == "no memory" &&
                     answerer.seen()[0].title == "the title" && answerer.done() ? 0 : 4;
    });
    EXPECT_EQ(result, 0);
  }
}

// Under word wrap Home and End keep to the screen row, as the desktop's editors do; End stops
// before the blank at which the row breaks, and Ctrl+End still goes to the end of the text.
TEST_F(Display, HomeAndEndGoToTheEndsOfAWrappedRow) {
  TextView* view = editOf(display);
  view->resize(300, 200);
  display.show();
  display.enableWordWrap(true);
  std::string words;
  for (int i = 0; i < 40; ++i) words += "word" + std::to_string(i) + " ";
  display.addAsLast(words.c_str());
  auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(view, &event);
    return display.cursorPosition();
  };
  display.setCursorPosition(0);
  const qreal firstRow = view->cursorRect().top();
  const unsigned long firstEnd = press(Qt::Key_End);
  ASSERT_GT(firstEnd, 0u);
  ASSERT_LT(firstEnd, words.size() / 2);
  EXPECT_EQ(words[firstEnd], ' ');
  EXPECT_EQ(view->cursorRect().top(), firstRow);

  const unsigned long secondStart = press(Qt::Key_Right);
  const qreal secondRow = view->cursorRect().top();
  EXPECT_GT(secondRow, firstRow);
  press(Qt::Key_Right);
  const unsigned long secondEnd = press(Qt::Key_End);
  EXPECT_GT(secondEnd, secondStart + 1);
  EXPECT_EQ(view->cursorRect().top(), secondRow);
  EXPECT_EQ(press(Qt::Key_Home), secondStart);
  EXPECT_EQ(press(Qt::Key_End, Qt::ControlModifier), words.size());
  const qreal lastRow = view->cursorRect().top();
  const unsigned long lastStart = press(Qt::Key_Home);
  EXPECT_EQ(view->cursorRect().top(), lastRow);
  EXPECT_GT(lastStart, secondEnd);
  EXPECT_EQ(words[lastStart - 1], ' ');
}

// Sends one mouse event of the left button to the display's viewport, at a point of the viewport.
void sendMouse(QAbstractScrollArea* view, QEvent::Type type, QPointF at, Qt::MouseButtons held = Qt::LeftButton) {
  QMouseEvent event(type, at, view->viewport()->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                    held, Qt::NoModifier);
  QApplication::sendEvent(view->viewport(), &event);
}

// A third click right after a double-click marks the whole line with its line end; a press away from
// the double-click is a click of its own.
TEST_F(Display, TripleClickMarksTheLine) {
  TextView* view = editOf(display);
  view->resize(300, 200);
  display.show();
  const int row = QFontMetrics(view->font()).lineSpacing();
  display.addAsLast("one two\nthree four\nfive");
  auto tripleClick = [&](QPointF at) {
    sendMouse(view, QEvent::MouseButtonPress, at);
    sendMouse(view, QEvent::MouseButtonRelease, at, Qt::NoButton);
    sendMouse(view, QEvent::MouseButtonPress, at);
    sendMouse(view, QEvent::MouseButtonDblClick, at);
    sendMouse(view, QEvent::MouseButtonRelease, at, Qt::NoButton);
    sendMouse(view, QEvent::MouseButtonPress, at);
    sendMouse(view, QEvent::MouseButtonRelease, at, Qt::NoButton);
    const TextEditing& edit = view->editing();
    return std::pair(edit.selectionStart(), edit.selectionEnd());
  };
  using Range = std::pair<std::size_t, std::size_t>;
  EXPECT_EQ(tripleClick(QPointF(20, row + row / 2)), Range(8, 19));
  EXPECT_EQ(tripleClick(QPointF(20, 2 * row + row / 2)), Range(19, 23)) << "the last line has no line end";

  const QPointF word(20, row / 2);
  sendMouse(view, QEvent::MouseButtonPress, word);
  sendMouse(view, QEvent::MouseButtonDblClick, word);
  sendMouse(view, QEvent::MouseButtonRelease, word, Qt::NoButton);
  sendMouse(view, QEvent::MouseButtonPress, QPointF(200, row + row / 2));
  sendMouse(view, QEvent::MouseButtonRelease, QPointF(200, row + row / 2), Qt::NoButton);
  EXPECT_FALSE(display.hasSelectedText());
  EXPECT_EQ(display.cursorPosition(), 18u);
}

// Marking by dragging goes on scrolling while the pointer is held below the view, with no further
// move, and stops when the button is let go.
TEST_F(Display, DragBeyondTheEdgeKeepsScrolling) {
  TextView* view = editOf(display);
  view->resize(300, 200);
  display.show();
  std::string lines;
  for (int i = 0; i < 300; ++i) lines += "line " + std::to_string(i) + "\n";
  display.addAsLast(lines.c_str());
  const auto shown = static_cast<unsigned long>(view->viewport()->height() / QFontMetrics(view->font()).lineSpacing());
  sendMouse(view, QEvent::MouseButtonPress, QPointF(2, 2));
  sendMouse(view, QEvent::MouseMove, QPointF(2, view->viewport()->height() + 10));
  EXPECT_TRUE(pumpUntil([&] { return display.cursorLinePosition() > shown + 10; }));
  sendMouse(view, QEvent::MouseButtonRelease, QPointF(2, view->viewport()->height() + 10), Qt::NoButton);
  EXPECT_EQ(view->editing().selectionStart(), 0u);
  const int top = view->verticalScrollBar()->value();
  EXPECT_GT(top, 10);
  pumpUntil([] { return false; }, 300);
  EXPECT_EQ(view->verticalScrollBar()->value(), top);
}

// Other programs get real text, never the private characters the display keeps for bytes that are no
// UTF-8; within the program the exact bytes go in a format of its own; text that another program
// gives goes in exactly as given, a genuine private-use character included.
TEST_F(Display, ClipboardCarriesRealTextOutAndExactBytesWithin) {
  const std::string bytes = "M\xFCller \xC3\xA9 \x85\n\xEF\x9F\xA9";  // Latin-1, UTF-8, a C1 byte, U+F7E9
  display.addAsLast(bytes.c_str());
  display.selectRange(0, 99);
  display.copy();
  const QMimeData* data = QApplication::clipboard()->mimeData();
  ASSERT_TRUE(data);
  EXPECT_EQ(data->text(), QString::fromUtf8("M\xC3\xBCller \xC3\xA9 \xEF\xBF\xBD\n\xEF\x9F\xA9"));
  EXPECT_EQ(data->data("application/x-veldspar-bytes").toStdString(), bytes);
  display.removeAll();
  display.paste();
  EXPECT_EQ(display.text().str(), bytes);

  QApplication::clipboard()->setText(QString::fromUtf8("\xEF\x9F\xA9 caf\xC3\xA9\r\nnext"));
  display.removeAll();
  display.paste();
  EXPECT_EQ(display.text().str(), "\xEF\x9F\xA9 caf\xC3\xA9\nnext");
}

// Marking by keys, by Select All (the key and the program's command) and by the mouse all offer the
// marked text as the primary selection, read by other programs as real text; a middle click into a
// display puts in the exact bytes.
TEST_F(Display, AnySelectionBecomesThePrimarySelection) {
  TextView* view = editOf(display);
  view->resize(300, 200);
  display.show();
  const std::string bytes = "ab\xE9" "cd\nef";
  display.addAsLast(bytes.c_str());
  auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(view, &event);
  };
  auto primary = [] {
    const QMimeData* data = TextView::primarySelection();
    return data && data->hasText() ? data->text() : QString("(none)");
  };
  display.setCursorPosition(0);
  for (int i = 0; i < 3; ++i) press(Qt::Key_Right, Qt::ShiftModifier);
  EXPECT_EQ(primary(), QString::fromUtf8("ab\xC3\xA9"));
  press(Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(primary(), QString::fromUtf8("ab\xC3\xA9" "cd\nef"));
  display.selectRange(1, 2);
  EXPECT_EQ(primary(), "b");
  press(Qt::Key_Right, Qt::NoModifier);  // a cursor move without marking offers nothing new
  EXPECT_EQ(primary(), "b");

  display.selectRange(0, 99);
  IMultiLineEdit other{102, nullptr, nullptr};
  other.addAsLast("[]");
  QWidget* target = editOf(other)->viewport();
  editOf(other)->resize(300, 200);
  other.show();
  const QPointF between(4 + QFontMetricsF(target->font()).horizontalAdvance(QLatin1Char('[')), 2);
  QMouseEvent middle(QEvent::MouseButtonPress, between, target->mapToGlobal(between), Qt::MiddleButton,
                     Qt::MiddleButton, Qt::NoModifier);
  QApplication::sendEvent(target, &middle);
  EXPECT_EQ(other.text().str(), "[" + bytes + "]");

  // All of a big report marked is read from the display when asked for, not copied; once its text
  // changes it is given up rather than read wrong.
  const std::string big(std::size_t{3} << 20, 'r');
  display.removeAll();
  display.addAsLast(big.c_str());
  press(Qt::Key_A, Qt::ControlModifier);
  press(Qt::Key_Home, Qt::NoModifier);
  EXPECT_EQ(primary().size(), static_cast<qsizetype>(big.size()));
  QKeyEvent typed(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
  QApplication::sendEvent(view, &typed);
  EXPECT_EQ(primary(), "(none)");
}

// A click puts the cursor where it points, counted in the display's lines also when a line is
// wrapped into several rows.
TEST_F(Display, ClickPutsTheCursorUnderThePointer) {
  QAbstractScrollArea* view = editOf(display);
  view->resize(300, 200);
  display.show();
  const int row = QFontMetrics(view->font()).lineSpacing();
  auto click = [&](int x, int y) {
    const QPointF at(x, y);
    QMouseEvent press(QEvent::MouseButtonPress, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, view->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &release);
  };
  display.addAsLast("one\ntwo\nthree");
  click(2, row + row / 2);
  EXPECT_EQ(display.cursorLinePosition(), 1u);
  EXPECT_EQ(display.cursorPosition(), 4u);
  click(250, row * 2 + row / 2);  // right of the text: the end of the line
  EXPECT_EQ(display.cursorPosition(), 13u);

  display.removeAll();
  std::string words;
  while (words.size() < 20000) words += "word ";
  display.addAsLast(("first\n" + words + "\nlast").c_str());
  display.enableWordWrap(true);
  display.setCursorPosition(0);
  click(2, row * 3 + row / 2);  // the third row of the long line
  EXPECT_EQ(display.cursorLinePosition(), 1u);
  EXPECT_GT(display.cursorPosition(), 6u + 2 * 20);
  EXPECT_LT(display.cursorPosition(), 6u + words.size());

  // Half-way down the scroll bar is half-way through the long line.
  QScrollBar* bar = view->verticalScrollBar();
  ASSERT_GT(bar->maximum(), 100);
  bar->setValue(bar->maximum() / 2);
  click(2, row / 2);
  EXPECT_GT(display.cursorPosition(), words.size() / 4);
  EXPECT_LT(display.cursorPosition(), words.size() * 3 / 4);

  // Without wrap, far to the right in a line laid out in several stretches.
  display.removeAll();
  display.disableWordWrap();
  display.addAsLast(std::string(20000, 'w').c_str());
  const double width = QFontMetricsF(view->font()).horizontalAdvance(QLatin1Char('w'));
  view->horizontalScrollBar()->setValue(static_cast<int>(10000 * width));
  click(4 + static_cast<int>(100 * width), row / 2);
  EXPECT_NEAR(static_cast<double>(display.cursorPosition()), 10100.0, 2.0);
}

// Without wrap the scroll bar reaches the end of the widest line, also in a font whose characters
// are wider than its average.
TEST_F(Display, ScrollBarReachesTheEndOfAWideLine) {
  QAbstractScrollArea* view = editOf(display);
  view->resize(300, 200);
  display.show();
  display.setFont(IFont("DejaVu Sans", 12));
  display.disableWordWrap();
  const std::string line(300, 'W');
  display.addAsLast(line.c_str());
  pumpUntil([] { return false; }, 100);
  const qreal wide = QFontMetricsF(view->font()).horizontalAdvance(QString::fromStdString(line));
  EXPECT_GE(view->horizontalScrollBar()->maximum() + view->viewport()->width(), wide);
}

// Wheel and touchpad steps smaller than a notch add up: eight steps of 15 scroll as one notch does.
TEST_F(Display, SmallWheelStepsAddUp) {
  QAbstractScrollArea* view = editOf(display);
  view->resize(300, 200);
  display.show();
  std::string lines;
  for (int i = 0; i < 100; ++i) lines += "line\n";
  display.addAsLast(lines.c_str());
  auto wheel = [&](int delta, int times) {
    for (int i = 0; i < times; ++i) {
      QWheelEvent event(QPointF(2, 2), view->viewport()->mapToGlobal(QPointF(2, 2)), QPoint(), QPoint(0, delta),
                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(view->viewport(), &event);
    }
    return view->verticalScrollBar()->value();
  };
  EXPECT_EQ(wheel(-120, 1), 3);
  EXPECT_EQ(wheel(-15, 8), 6);
  EXPECT_EQ(wheel(-15, 3), 7) << "a part of a row is kept for the next step";
  EXPECT_EQ(wheel(15, 1), 7) << "turning back drops what was kept";
  EXPECT_EQ(wheel(15, 7), 4);
}

// Without wrap the horizontal range ends where the longest line does: with the scroll bar at its end,
// the line's last character stands at the view's right edge.
TEST_F(Display, HorizontalRangeEndsAtTheLongestLine) {
  TextView* view = editOf(display);
  view->resize(300, 200);
  display.show();
  display.disableWordWrap();
  struct Row {
    std::optional<IFont> font;  // DejaVu Sans Mono at 10 points: its average width exceeds its advance
    std::size_t length;
  };
  const Row rows[] = {{std::nullopt, 200}, {std::nullopt, 20000}, {IFont("DejaVu Sans Mono", 10), 20000}};
  for (const Row& row : rows) {
    const std::size_t length = row.length;
    SCOPED_TRACE(length);
    if (row.font) display.setFont(*row.font);
    display.removeAll();
    display.addAsLast(("short\n" + std::string(length, 'x') + "\nshort").c_str());
    pumpUntil([] { return false; }, 50);
    QScrollBar* bar = view->horizontalScrollBar();
    bar->setValue(bar->maximum());
    display.setCursorPosition(6 + length);  // the end of the long line, where the view now is
    const qreal right = view->cursorRect().left();
    EXPECT_GT(right, view->viewport()->width() - 10.0);
    EXPECT_LE(right, view->viewport()->width());
  }
}

// The view scrolls no further than to show the last row at its bottom: a text that fits has no
// scroll range, and the wheel or the scroll bar at its end shows the last full screen.
TEST_F(Display, ScrollingStopsWithTheLastRowAtTheBottom) {
  QAbstractScrollArea* view = editOf(display);
  view->resize(300, 200);
  display.show();
  const int row = QFontMetrics(view->font()).lineSpacing();
  auto lineAtTop = [&] {
    const QPointF at(2, row / 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, view->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &press);
    return display.cursorLinePosition();
  };
  auto wheelDown = [&] {
    const QPointF at(2, 2);
    QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120 * 100), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &wheel);
  };
  std::string lines;
  for (int i = 0; i < 100; ++i) lines += "line " + std::to_string(i) + "\n";
  for (bool wrap : {false, true}) {
    SCOPED_TRACE(wrap);
    display.enableWordWrap(wrap);
    display.removeAll();
    display.addAsLast("one\ntwo\nthree");
    EXPECT_EQ(view->verticalScrollBar()->maximum(), 0);
    wheelDown();
    EXPECT_EQ(lineAtTop(), 0u);

    display.removeAll();
    display.addAsLast(lines.c_str());  // 101 lines, the last one empty
    const unsigned long shown = static_cast<unsigned long>(view->viewport()->height() / row);
    wheelDown();
    EXPECT_EQ(lineAtTop(), 101 - shown);
    view->verticalScrollBar()->setValue(0);
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    EXPECT_EQ(lineAtTop(), 101 - shown);
  }
}

// Scrolling once through a long text keeps the layouts of the lines near the view only.
TEST_F(Display, ScrollingThroughKeepsLayoutsOnlyNearTheView) {
  TextView* view = editOf(display);
  view->resize(300, 600);
  display.show();
  std::string lines;
  for (int i = 0; i < 12000; ++i) lines += "line " + std::to_string(i) + "\n";
  display.addAsLast(lines.c_str());
  pumpUntil([] { return false; }, 100);  // shown on screen, so that a repaint paints
  for (bool wrap : {false, true}) {
    SCOPED_TRACE(wrap);
    display.enableWordWrap(wrap);
    QScrollBar* bar = view->verticalScrollBar();
    for (int value = 0; value <= bar->maximum(); value += bar->pageStep()) {
      bar->setValue(value);
      view->viewport()->repaint();
    }
    EXPECT_LT(view->cachedLineLayouts(), 12000u / 4);
  }
}

// With word wrap, the scroll range kept up to date through edits is the one a display given the
// same text from the start has.
TEST_F(Display, WrappedScrollRangeAfterEditsIsTheOneOfTheTextAnew) {
  TextView* view = editOf(display);
  view->resize(300, 200);
  display.show();
  display.enableWordWrap(true);
  std::string text;
  for (int i = 0; i < 1500; ++i) text += std::string(static_cast<std::size_t>(i * 7 % 130), 'w') + "\n";
  display.addAsLast(text.c_str());
  struct Edit {
    const char* name;
    unsigned long cursor, selectedTo;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* typed;
  };
  const Edit edits[] = {
      {"a letter in a long line", 600 * 60, 0, Qt::Key_A, Qt::NoModifier, "a"},
      {"return", 900 * 60, 0, Qt::Key_Return, Qt::NoModifier, "\r"},
      {"backspace joining two lines", 1200 * 60, 0, Qt::Key_Backspace, Qt::NoModifier, ""},
      {"undo", 0, 0, Qt::Key_Z, Qt::ControlModifier, ""},
      {"a letter at the very end", 1u << 30, 0, Qt::Key_B, Qt::NoModifier, "b"},
      {"a letter over a selection of many lines", 100 * 60, 1100 * 60, Qt::Key_C, Qt::NoModifier, "c"},
      {"undo of that", 0, 0, Qt::Key_Z, Qt::ControlModifier, ""},
  };
  auto expectRangeOfTheTextAnew = [&] {
    IMultiLineEdit fresh{102, nullptr, nullptr};
    TextView* freshView = editOf(fresh);
    freshView->resize(300, 200);
    fresh.show();
    fresh.enableWordWrap(true);
    fresh.addAsLast(display.text().str().c_str());
    // Both with their scroll bars in place: each narrows the rows.
    QCoreApplication::processEvents();
    ASSERT_GT(freshView->verticalScrollBar()->maximum(), 200);
    EXPECT_EQ(view->verticalScrollBar()->maximum(), freshView->verticalScrollBar()->maximum());
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.name);
    if (edit.selectedTo) {
      display.selectRange(edit.cursor, edit.selectedTo);
    } else if (edit.cursor) {
      display.setCursorPosition(edit.cursor);
    }
    QKeyEvent press(QEvent::KeyPress, edit.key, edit.modifiers, QString::fromUtf8(edit.typed));
    QApplication::sendEvent(view, &press);
    expectRangeOfTheTextAnew();
  }
  SCOPED_TRACE("lines going in as a report or a loaded file does, in the middle");
  display.setCursorPosition(300 * 60);
  std::string lines;
  for (int i = 0; i < 300; ++i) lines += std::string(static_cast<std::size_t>(i * 11 % 170), 'v') + "\r\n";
  ASSERT_GT(display.insertBytes(lines + "x"), 0u);
  expectRangeOfTheTextAnew();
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
  editOf(display)->resize(200, 10);  // one row: a second line gives the scroll bar a range
  display.show();
  std::vector<QThread*> changedOn;
  QObject::connect(editOf(display)->verticalScrollBar(), &QScrollBar::rangeChanged,
                   [&] { changedOn.push_back(QThread::currentThread()); });
  display.addLineAsLast("from the user-interface thread");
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
  EXPECT_EQ(linesSeenByWorker, 2u);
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
  EXPECT_TRUE(hasEvenAdvances(editOf(display)->font())) << shown.family().toStdString();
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
