// The file-name collection: which words of the display survive, where the list goes, and the menus
// after the job.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "app/FileNameJob.h"
#include "support/fixtures.h"
#include "support/modal.h"
#include "support/searchRun.h"

namespace {

namespace fs = std::filesystem;

void setDisplayText(SearchWindow& window, const std::string& text) {
  window.display.removeAll();
  window.display.addAsLast(text.c_str());
}

// As the command does it: the job items go, the collection starts; then waits until "~File" is back
// and the thread has ended. Stop is enabled first so that the job must take it away.
bool runCollection(SearchWindow& window, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
  window.menuBar.enableItem(MI_STOP, true);
  disableMenuItem(window.menuBar, MI_START);
  disableMenuItem(window.menuBar, MI_CONFIGURE);
  disableMenuItem(window.menuBar, MI_FILE);
  startFileNameThread(&window);
  return waitUntil([&] { return window.menuBar.isItemEnabled(MI_FILE) && IThread::runningCount() == 0; },
                   timeout);
}

struct CollectRow {
  const char* name;
  std::string display;   // "@" is the tree's root, without its final "/"
  bool keepPastResults;
  bool reportBlocked;    // the list cannot be written: a directory is in the way of the report's own name
  std::string expected;  // the display afterwards
  std::string beforeCursor;  // the text in front of the cursor afterwards
};

TEST(FileNameCollection, KeepsTheExistingAbsolutePathsOfLinesOneOnward) {
  TempDir tree;
  TempDir work;
  ScopedCurrentDir cwd(work.path());
  for (const char* name : {"a.txt", "b.txt", "sub/c.txt", "my file.txt"}) writeFile(tree / name, "x\n");
  SearchWindow& window = mainWindow();

  const std::string fourLines = "@/a.txt\n@/a.txt\n@/a.txt\n@/a.txt";
  const std::string report =
      "\nSearching in \"@/\"\nUsing file mask \"*\"\n\n2024/03/15  09:00:00  42          @/b.txt\n"
      "1: see @/a.txt, @/sub and @/a.txt // x / y ///\n2024/03/15  09:00:00  2           @/my file.txt\n"
      "ERROR_ACCESS_DENIED : @/gone.txt relative.txt a.txt\n2024/03/15  09:00:00  2           @/b.txt\n"
      "\nSearched 3 files and found 3 files\nSearch started at 10:15:02 and took 00:00:00\n";
  const std::string list = "\n\n@/b.txt\n@/a.txt\n@/b.txt\n";
  const CollectRow rows[] = {
      {"four lines stay as they are", fourLines, false, false, fourLines, ""},
      {"five lines: line 0 is never examined", "@/a.txt\n\n\n\n@/b.txt", false, false, "\n\n@/b.txt\n",
       "\n\n@/b.txt\n"},
      {"a report: each existing file once per occurrence, in order, no directory", report, false, false, list, list},
      {"kept results: the list at the top, the old text below it", "old\n@/a.txt\nx\ny\nz", true, false,
       "\n\n@/a.txt\nold\n@/a.txt\nx\ny\nz", "\n\n@/a.txt\n"},
      {"the list of a collection gives itself again", list, false, false, list, list},
      {"no report file: the text stays", report, false, true, report, ""},
  };
  for (const CollectRow& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string own = work / ("__tmp__." + std::to_string(getpid()));
    if (row.reportBlocked) fs::create_directory(own);
    window.menuBar.checkItem(MI_KEEP_RESULTS, row.keepPastResults);
    setDisplayText(window, withRoot(row.display, tree.path()));
    window.display.setCursorPosition(3);
    ASSERT_TRUE(runCollection(window));
    const std::string text = window.display.text().str();
    EXPECT_EQ(text, withRoot(row.expected, tree.path()));
    EXPECT_EQ(text.substr(0, window.display.cursorPosition()), withRoot(row.beforeCursor, tree.path()));
    EXPECT_TRUE(menusOfNoSearch(window));
    if (row.reportBlocked) fs::remove(own);
    EXPECT_FALSE(exists(work / "__tmp__"));
  }
  window.menuBar.uncheckItem(MI_KEEP_RESULTS);
}

// Regression: a collection that found nothing, or could not write its list, emptied the display, and
// no Undo brought a replaced report back.
TEST(FileNameCollection, ChangesTheDisplayOnlyWithAListAndAsOneUndoStep) {
  TempDir tree;
  TempDir work;
  ScopedCurrentDir cwd(work.path());
  writeFile(tree / "a.txt", "x\n");
  SearchWindow& window = mainWindow();
  const std::string withNames = "head\n1: x = a / b; // @/a.txt\n2: @/gone.txt\n3: ///\n4: @/a.txt";
  const std::string withoutNames = "head\n1: x = a / b; // @\n2: @/gone.txt\n3: ///\n4: end";
  const std::string noneFound = "No existing file names were found in the display. The display is unchanged.";
  const std::string notWritten = "The file names could not be written to __tmp__. The display is unchanged.";
  const struct {
    const char* name;
    std::string display;
    bool keepPastResults;
    bool diskFull;
    std::vector<std::string> boxes;
    std::string expected;  // the display afterwards; after Undo it is display again
  } rows[] = {
      {"names found", withNames, false, false, {}, "\n\n@/a.txt\n@/a.txt\n"},
      {"names found, kept results", withNames, true, false, {}, "\n\n@/a.txt\n@/a.txt\n" + withNames},
      {"nothing found", withoutNames, false, false, {noneFound}, withoutNames},
      {"the list cannot be written", withNames, false, true, {notWritten}, withNames},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    window.menuBar.checkItem(MI_KEEP_RESULTS, row.keepPastResults);
    const std::string before = withRoot(row.display, tree.path());
    setDisplayText(window, before);
    std::vector<ModalStep> steps;
    for (std::size_t i = 0; i < row.boxes.size(); ++i) steps.push_back({"OK"});
    ModalAnswerer answerer(steps);
    {
      FileSizeLimit limit(row.diskFull ? 1 : RLIM_INFINITY);
      ASSERT_TRUE(runCollection(window));
    }
    std::vector<std::string> boxes;
    for (const ModalSeen& seen : answerer.seen()) boxes.push_back(seen.text);
    EXPECT_EQ(boxes, row.boxes);
    EXPECT_EQ(window.display.text().str(), withRoot(row.expected, tree.path()));
    EXPECT_FALSE(exists(work / "__tmp__"));
    if (row.expected != row.display) {
      window.display.undo();
      EXPECT_EQ(window.display.text().str(), before) << "one Undo brings the report back";
    }
  }
  window.menuBar.uncheckItem(MI_KEEP_RESULTS);
}

// Regression: with the memory nearly used up, reading the list back (or copying the text out)
// threw on the worker and ended the program. Whatever the margin, the collection either puts its
// list in or leaves the display as it was with the box that says memory ran short. In forked
// children whose address space ends a set margin above their use; the job's work runs on the
// window's thread there, as a thread of its own would need memory to start.
TEST(FileNameCollection, ShortMemoryLeavesTheDisplayAndSaysSo) {
  TempDir tree;
  TempDir work;
  ScopedCurrentDir cwd(work.path());
  writeFile(tree / "a", "x\n");
  std::string report = "head\n";
  const std::string line = "1: " + tree.path() + "/a\n";
  while (report.size() < (std::size_t{24} << 20)) report += line;  // the list is as big as the text
  SearchWindow& window = mainWindow();
  setDisplayText(window, report);
  const std::string noMemory = "There was not enough memory to take in the text. The display is unchanged.";
  int boxes = 0;
  for (std::size_t margin = std::size_t{12} << 20; margin <= (std::size_t{84} << 20); margin += std::size_t{18} << 20) {
    SCOPED_TRACE(margin >> 20);
    const int result = runInChild([&] {
      alarm(60);
      // Not painted: the painter's helper threads would find no memory to start and it would wait
      // for them for ever.
      window.hide();
      ModalAnswerer answerer("OK");
      if (!limitMemoryToUsePlus(margin)) return 2;
      runFileNameJob(&window);  // the worker's whole work, here on the window's thread
      const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
      setrlimit(RLIMIT_AS, &unlimited);
      const std::vector<ModalSeen> seen = answerer.seen();
      const bool unchanged = window.display.text().str() == report;
      if (unchanged && seen.size() == 1 && seen[0].text == noMemory && seen[0].title == " Veldspar version 1.01") {
        return 10;
      }
      return !unchanged && seen.empty() ? 0 : 4;
    });
    EXPECT_TRUE(result == 0 || result == 10) << result;
    if (result == 10) ++boxes;
    EXPECT_FALSE(exists(work / "__tmp__"));
  }
  EXPECT_GT(boxes, 0) << "some margin runs short";
}

TEST(FileNameCollection, AfterASearchListsExactlyTheReportedFiles) {
  // One file a directory, so the walk's order does not depend on the file system's.
  TempDir tree;
  TempDir work;
  ScopedCurrentDir cwd(work.path());
  const std::string root = tree.path() + "/";
  writeFile(root + "top.txt", "alpha mentions " + root + "docs/guide.txt\n");
  writeFile(root + "docs/guide.txt", "alpha\n");
  writeFile(root + "docs/bin/notes", "no match\n");
  SearchWindow& window = mainWindow();
  window.menuBar.uncheckItem(MI_KEEP_RESULTS);
  struct {
    const char* name;
    SearchOptions options;
    std::string expected;
  } rows[] = {
      {"files only", {.path = root, .whereFlag = 1}, "\n\n@docs/bin/notes\n@docs/guide.txt\n@top.txt\n"},
      {"a pattern, with line numbers: paths in matched lines too", {.path = root, .lineFlag = 1},
       "\n\n@docs/guide.txt\n@top.txt\n@docs/guide.txt\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    applyOptions(row.options);
    ASSERT_TRUE(runJob(window));
    ASSERT_TRUE(runCollection(window));
    EXPECT_EQ(window.display.text().str(), withRoot(row.expected, root));
  }
}

}  // namespace
