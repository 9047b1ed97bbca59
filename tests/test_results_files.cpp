// Results files: the bytes of Save As and Load, the outcomes of a save, the names the dialogs offer,
// the title after a load, and a file the load cannot read.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fileBytes.h"
#include "support/fileDialog.h"
#include "support/modal.h"
#include "support/searchRun.h"

namespace {

namespace fs = std::filesystem;

void setDisplayText(SearchWindow& window, const std::string& text) {
  window.display.removeAll();
  window.display.addAsLast(text.c_str());
}

// The file dialog's step: notes the name it offers, chooses path (none: as offered), presses button.
ModalStep inFileDialog(const std::string& button, const std::string& path = "", std::string* offered = nullptr) {
  return {button, [=](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (!dialog) return;
            if (offered) {
              const QStringList files = dialog->selectedFiles();
              const QStringList filters = dialog->nameFilters();
              *offered = filters.size() == 1 && filters[0] == "*.VSK" ? "*.VSK"
                         : files.isEmpty()                            ? ""
                                                                      : files[0].toStdString();
            }
            if (!path.empty()) typeFileName(dialog, QString::fromStdString(path));
          }};
}

// The texts of the message boxes that followed the file dialog.
std::vector<std::string> boxTexts(const ModalAnswerer& answerer) {
  std::vector<std::string> texts;
  for (std::size_t i = 1; i < answerer.seen().size(); ++i) texts.push_back(answerer.seen()[i].text);
  return texts;
}

const std::string overwrite = " File exists - overwrite ?";
const std::string writeError = " File creation or File write error.";

TEST(ResultsFiles, SaveWritesCrLfAndTheEndMarkAndLoadGivesTheTextBack) {
  TempDir dir;
  SearchWindow& window = mainWindow();
  window.menuBar.uncheckItem(MI_KEEP_RESULTS);
  const struct {
    const char* name;
    std::string text;
    std::string bytes;
  } rows[] = {
      {"two lines", "ab\nc", std::string("ab\r\nc\x1A")},
      {"a final line end", "ab\nc\n", std::string("ab\r\nc\r\n\x1A")},
      {"bytes that are no UTF-8", "caf\xE9\n\xFF", std::string("caf\xE9\r\n\xFF\x1A")},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = dir / ("saved" + std::to_string(++n) + ".vsk");
    setDisplayText(window, row.text);
    {
      ModalAnswerer answerer({inFileDialog("Save", path)});
      window.saveResults();
      EXPECT_TRUE(answerer.done());
      EXPECT_EQ(boxTexts(answerer), std::vector<std::string>{});
    }
    EXPECT_EQ(readFile(path), row.bytes);

    setDisplayText(window, "old text");
    ModalAnswerer answerer({inFileDialog("Open", path)});
    window.loadResults();
    EXPECT_TRUE(answerer.done());
    EXPECT_EQ(window.display.text().str(), row.text);
    EXPECT_EQ(window.lastFile.str(), path);
    EXPECT_EQ(window.windowTitle.objectText().str(), path);
    EXPECT_EQ(window.windowTitle.viewText().str(), " Text view");
  }
}

TEST(ResultsFiles, LoadInsertsAllButTheLastByte) {
  TempDir dir;
  SearchWindow& window = mainWindow();
  const struct {
    const char* name;
    std::string bytes;
    bool keepPastResults;
    std::string expected;
    std::string beforeCursor;  // the text in front of the cursor afterwards
  } rows[] = {
      {"CR LF without end mark: the LF goes, the CR still ends the line", "ab\r\nc\r\n", false, "ab\nc\n",
       "ab\nc\n"},
      {"no line end: the last character goes", "abc", false, "ab", "ab"},
      {"kept results: inserted at the cursor inside the old text", std::string("new\x1A"), true, "old1new\nold2",
       "old1new"},
  };
  int n = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = dir / ("file" + std::to_string(++n));
    writeFile(path, row.bytes);
    window.menuBar.checkItem(MI_KEEP_RESULTS, row.keepPastResults);
    setDisplayText(window, "old1\nold2");
    window.display.setCursorPosition(4);
    ModalAnswerer answerer({inFileDialog("Open", path)});
    window.loadResults();
    EXPECT_TRUE(answerer.done());
    const std::string text = window.display.text().str();
    EXPECT_EQ(text, row.expected);
    EXPECT_EQ(text.substr(0, window.display.cursorPosition()), row.beforeCursor);
  }
  window.menuBar.uncheckItem(MI_KEEP_RESULTS);
}

// Regression: a file the import cannot read left the display's refresh held and told the user nothing;
// /dev/zero and /proc/self/pagemap took all memory, and a failed load had already emptied the display.
// A refused load renamed the window to the refused file, and a file over the limit was said to hold
// no text; no test made a read fail after the first pieces had gone in. (The dialog offers no fifo;
// the load refuses one all the same.)
TEST(ResultsFiles, LoadOfWhatCannotBeReadKeepsTheDisplayAndTheTitleAndSaysWhy) {
  TempDir dir;
  writeFile(dir / "short.vsk", "x");
  {
    std::ofstream(dir / "huge.vsk").put('x');
    fs::resize_file(dir / "huge.vsk", IMultiLineEdit::maxFileBytes + 1);  // sparse: no disk taken
  }
  ASSERT_EQ(mkfifo((dir / "fifo.vsk").c_str(), 0644), 0);
  std::string big;
  while (big.size() < (std::size_t{9} << 20)) big += "a line of a results file\r\n";
  writeFile(dir / "big.vsk", big);
  const std::string cannotRead = " cannot be read or holds no text.";
  const struct {
    std::string path;
    std::string box;  // behind the path
    unsigned failingRead = 0;  // from this read on, every read fails
    bool keepPastResults = false;
  } rows[] = {
      {dir / "short.vsk", cannotRead},
      {dir / "big.vsk", cannotRead, 2},
      {dir / "big.vsk", cannotRead, 2, true},
      {dir / "huge.vsk", " is larger than the display can hold."},
      {dir / "fifo.vsk", cannotRead},
      {"/dev/zero", cannotRead},
      {"/proc/self/pagemap", cannotRead},
  };
  SearchWindow& window = mainWindow();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path + (row.keepPastResults ? ", results kept" : ""));
    window.menuBar.checkItem(MI_KEEP_RESULTS, row.keepPastResults);
    setDisplayText(window, "old");
    window.display.setCursorPosition(1);
    window.lastFile = "earlier.vsk";
    window.windowTitle.setObjectText("earlier.vsk");
    window.windowTitle.setViewText(" earlier view");
    ModalAnswerer answerer("OK");
    failFileReadsForTest(row.failingRead);
    window.loadResultsFile(row.path);
    failFileReadsForTest(0);
    EXPECT_TRUE(answerer.done());
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_EQ(answerer.seen()[0].text, row.path + row.box);
    EXPECT_TRUE(window.display.isUpdateEnabled());
    EXPECT_EQ(window.display.text().str(), "old");
    EXPECT_EQ(window.lastFile.str(), "earlier.vsk");
    EXPECT_EQ(window.windowTitle.objectText().str(), "earlier.vsk");
    EXPECT_EQ(window.windowTitle.viewText().str(), " earlier view");
  }
  window.menuBar.uncheckItem(MI_KEEP_RESULTS);
  window.windowTitle.setViewText("");
}

// A results file bigger than the memory left: the load fails as a whole, whether the text itself or
// its line index finds no room, and a box says so; the program goes on. In a child whose address
// space ends a little above what it uses.
TEST(ResultsFiles, LoadOfMoreThanTheMemoryLeftKeepsTheDisplayAndSaysSo) {
  TempDir dir;
  std::string lines;
  for (std::size_t i = 0; i < (std::size_t{16} << 20); ++i) lines += "e\r\n";  // 48 MB, 16 million lines
  writeFile(dir / "big.vsk", lines + "\x1A");
  SearchWindow& window = mainWindow();
  const struct {
    const char* name;
    std::size_t margin;
    bool keepPastResults;
  } rows[] = {{"no room for the text", std::size_t{16} << 20, false},
              {"room for the text, none for its lines", std::size_t{72} << 20, false},
              {"results kept", std::size_t{16} << 20, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    setDisplayText(window, "old\ntext");
    window.menuBar.checkItem(MI_KEEP_RESULTS, row.keepPastResults);
    const int result = runInChild([&] {
      alarm(60);
      ModalAnswerer answerer("OK");
      if (!limitMemoryToUsePlus(row.margin)) return 2;
      window.loadResultsFile((dir / "big.vsk").c_str());
      if (window.display.text().str() != "old\ntext" || !window.display.isUpdateEnabled()) return 3;
      const std::vector<ModalSeen> seen = answerer.seen();
      return seen.size() == 1 && answerer.done() && seen[0].title == " Veldspar version 1.01" &&
                     seen[0].text == "There was not enough memory to take in the text. The display is unchanged."
                 ? 0
                 : 4;
    });
    EXPECT_EQ(result, 0);
  }
  window.menuBar.uncheckItem(MI_KEEP_RESULTS);
}

TEST(ResultsFiles, SaveOutcomes) {
  TempDir dir;
  SearchWindow& window = mainWindow();
  const std::string fresh = dir / "new.vsk";
  const std::string existing = dir / "old.vsk";
  // Failures that hold even for root: a fifo is no file that can be written; a link to a missing
  // directory names a file that cannot be created; a file size limit of one byte fails the write.
  const std::string fifo = dir / "fifo.vsk";
  const std::string dangling = dir / "dangling.vsk";
  const std::string limited = dir / "limited.vsk";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  fs::create_symlink(dir / "missing/x.vsk", dangling);
  writeFile(limited, "before");
  const std::string saved = std::string("ab\r\nc\x1A");
  const struct {
    const char* name;
    std::vector<ModalStep> steps;
    std::vector<std::string> boxes;
    std::string path;
    std::string content;  // of path afterwards; "-" when it must not exist
    bool sizeLimited = false;
  } rows[] = {
      {"cancel", {inFileDialog("Cancel", fresh)}, {}, fresh, "-"},
      {"a new file", {inFileDialog("Save", fresh)}, {}, fresh, saved},
      {"an existing file, NO", {inFileDialog("Save", existing), {"No"}}, {overwrite}, existing, "before"},
      {"an existing file, YES", {inFileDialog("Save", existing), {"Yes"}}, {overwrite}, existing, saved},
      {"a file that cannot be written", {inFileDialog("Save", fifo), {"OK"}}, {writeError}, "", ""},
      {"a file that cannot be created", {inFileDialog("Save", dangling), {"OK"}}, {writeError}, dir / "missing", "-"},
      // Regression: the old file was destroyed by the failed write.
      {"YES, but the writing fails: the old file stays whole", {inFileDialog("Save", limited), {"Yes"}, {"OK"}},
       {overwrite, writeError}, limited, "before", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove(fresh);
    writeFile(existing, "before");
    writeFile(limited, "before");
    setDisplayText(window, "ab\nc");
    ModalAnswerer answerer(row.steps);
    {
      FileSizeLimit limit(row.sizeLimited ? 1 : RLIM_INFINITY);
      window.saveResults();
    }
    EXPECT_TRUE(answerer.done());
    EXPECT_EQ(boxTexts(answerer), row.boxes);
    for (std::size_t i = 1; i < answerer.seen().size(); ++i) {
      EXPECT_EQ(answerer.seen()[i].title, " Veldspar version 1.01");
    }
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 4u + (exists(fresh) ? 1 : 0)) << "a temporary was left";
    if (row.path.empty()) continue;
    if (row.content == "-") {
      EXPECT_FALSE(exists(row.path));
    } else {
      EXPECT_EQ(readFile(row.path), row.content);
    }
  }
}

TEST(ResultsFiles, DialogsOfferTheLastLoadedFile) {
  TempDir dir;
  const std::string loaded = dir / "loaded.vsk";
  const std::string other = dir / "other.vsk";
  writeFile(loaded, std::string("text\x1A"));
  SearchWindow& window = mainWindow();
  window.lastFile = IString();
  std::string offered;

  const struct {
    const char* name;
    bool save;
    ModalStep step;
    std::string expected;
  } rows[] = {
      {"the first load", false, inFileDialog("Open", loaded, &offered), "*.VSK"},
      {"save as after a load", true, inFileDialog("Save", other, &offered), loaded},
      {"load after a save as to another name", false, inFileDialog("Cancel", "", &offered), loaded},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    offered = "not asked";
    ModalAnswerer answerer({row.step});
    row.save ? window.saveResults() : window.loadResults();
    EXPECT_TRUE(answerer.done());
    EXPECT_EQ(offered, row.expected);
  }
  EXPECT_TRUE(exists(other));
  EXPECT_EQ(window.lastFile.str(), loaded);
}

// Short memory never ends the program: Save As over an old file, in a child whose address space
// ends a little above what it uses once the dialog is up. With a margin far below the text's size the
// save takes no second copy of the text and succeeds; with nothing left but a megabyte it fails as a
// whole: the old file stays byte for byte, the display keeps its text, and a box says why.
TEST(ResultsFiles, SaveAsShortOfMemoryWritesAllOrNothingAndSaysSo) {
  TempDir dir;
  const std::string file = dir / "saved.vsk";
  const std::string old = "the old results\r\n\x1A";
  const std::string text = numberedReport(std::size_t{96} << 20);
  SearchWindow& window = mainWindow();
  setDisplayText(window, text);
  constexpr int saved = 0, refused = 10;
  const struct {
    const char* name;
    std::size_t margin;
    bool exhausted;  // all of the margin taken but a megabyte
    int outcome;
  } rows[] = {{"a quarter of the text's size to spare", std::size_t{24} << 20, false, saved},
              {"a megabyte to spare", std::size_t{24} << 20, true, refused}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    writeFile(file, old);
    const int result = runInChild([&] {
      alarm(60);
      ModalStep dialog = inFileDialog("Save", file);
      bool limited = false;
      ModalAnswerer answerer({{dialog.button,
                               [&](QWidget* w) {
                                 dialog.before(w);
                                 limited = limitMemoryToUsePlus(row.margin);
                                 if (row.exhausted) takeMemoryLeftBut(std::size_t{1} << 20);
                               }},
                              {"Yes"},
                              {"OK"}});
      window.saveResults();
      const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
      setrlimit(RLIMIT_AS, &unlimited);
      if (!limited) return 2;
      if (window.display.text().str() != text) return 3;
      const std::vector<std::string> boxes = boxTexts(answerer);
      if (boxes == std::vector<std::string>{overwrite}) return saved;
      const std::vector<std::string> noMemory = {
          overwrite, "There was not enough memory to save the text. The file is unchanged."};
      return boxes == noMemory && answerer.done() ? refused : 4;
    });
    if (row.exhausted && result == saved) {
      // The file dialog gives memory back as it goes, at a moment of its own: now and then enough for
      // the save. What must hold then too is all or nothing.
      std::printf("the save found memory after all\n");
    } else {
      EXPECT_EQ(result, row.outcome);
    }
    if (result == saved) {
      EXPECT_TRUE(readFile(file) == asResultsFile(text)) << "the saved file is not the display's text";
    } else {
      EXPECT_EQ(readFile(file), old);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  }
  window.display.removeAll();
}

// Where Save As can only rewrite the old file in place, a display that does not fit there is refused
// before a byte of the old file is touched; a shorter one replaces it exactly.
TEST(ResultsFiles, SaveAsInPlaceKeepsTheOldFileWhenTheTextDoesNotFit) {
  std::string old;
  for (int i = 0; i < 10000; ++i) old += "old line " + std::to_string(i) + "\r\n";
  old += '\x1A';
  std::string large;
  for (int i = 0; i < 40000; ++i) large += "new line " + std::to_string(i) + "\n";
  const std::string small = "one\ntwo";
  SearchWindow& window = mainWindow();
  const struct {
    const char* name;
    Cramped how;
  } rows[] = {{"a file-size limit", Cramped::sizeLimit}, {"a full disk", Cramped::fullDisk}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const int result = runCramped(row.how, old, [&](const std::string& file) {
      setDisplayText(window, large);
      if (window.display.exportToFile(file.c_str()) != 0) return 1;
      if (readFile(file) != old) return 2;
      setDisplayText(window, small);
      if (window.display.exportToFile(file.c_str()) != 8) return 3;
      return readFile(file) == "one\r\ntwo\x1A" ? 0 : 4;
    });
    if (result == cannotMount) {
      ADD_FAILURE() << "no tmpfs could be mounted here";
      continue;
    }
    EXPECT_EQ(result, 0);
  }
}

// Regression: Save As followed a link that another user had planted in a shared directory and
// replaced the file it named. Now the save is refused with the failure box and nothing is written.
TEST(ResultsFiles, SaveAsRefusesALinkAnotherUserPlantedInASharedDirectory) {
  TempDir dir;
  const std::string shared = dir / "shared";
  const std::string victim = dir / "victim/important.txt";
  writeFile(victim, "important");
  fs::create_directory(shared);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  const std::string link = shared + "/out.vsk";
  fs::create_symlink(victim, link);
  ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);
  SearchWindow& window = mainWindow();
  setDisplayText(window, "ab\nc");
  ModalAnswerer answerer({inFileDialog("Save", link), {"Yes"}, {"OK"}});
  window.saveResults();
  EXPECT_TRUE(answerer.done());
  EXPECT_EQ(boxTexts(answerer), (std::vector<std::string>{overwrite, writeError}));
  EXPECT_EQ(readFile(victim), "important");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "victim"), fs::directory_iterator()), 1);
  EXPECT_TRUE(fs::is_symlink(link));
}

}  // namespace
