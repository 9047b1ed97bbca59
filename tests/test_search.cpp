// The search as a whole: the report of every mode, the snapshot limits, the footer times, the early
// endings, and the job on its worker thread (display sequences, title, menus, priority).
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/SearchJob.h"
#include "engine/fileScanner.h"
#include "engine/searchDriver.h"
#include "platform/dosfind.h"
#include "platform/memory.h"
#include "support/fixtures.h"
#include "support/modal.h"
#include "support/searchRun.h"

namespace {

using namespace reportText;

// A tree in which every directory holds at most one file and one directory the walk can enter, so
// the order of the report does not depend on the file system's order; beside them a hidden
// directory, which the walk never enters. Today is 2024-03-15.
class ModeTree {
 public:
  ModeTree() {
    const std::string r = root();
    writeFile(r + "docs/bin/more/deeper/.hidden.txt", "alpha\n");
    writeFile(r + "docs/bin/more/notes", "first\nx ALPHA end");
    writeFile(r + "docs/bin/prog.EXE", "alpha inside binary\n");
    writeFile(r + "docs/guide.TXT", "The Alpha and\r\nomega a*b\r\n");
    writeFile(r + "top.txt", "alpha one\nBeta two\nalphabet soup\nno match\n");
    writeFile(r + ".hid/secret.txt", "alpha hidden\n");
    setModified(r + "docs/bin/more/deeper/.hidden.txt", 2024, 3, 16, 0, 0, 0);
    setModified(r + "docs/bin/more/notes", 2023, 12, 31, 23, 59, 58);
    setModified(r + "docs/bin/prog.EXE", 2024, 3, 1, 1, 2, 4);
    setModified(r + "docs/guide.TXT", 2024, 3, 10, 12, 30, 8);
    setModified(r + "top.txt", 2024, 3, 15, 9, 0, 0);
  }
  std::string root() const { return dir_.path() + "/"; }

 private:
  TempDir dir_;
};

// The file lines of ModeTree.
const std::string hiddenLine = "2024/03/16  00:00:00  6           @docs/bin/more/deeper/.hidden.txt\n";
const std::string notesLine = "2023/12/31  23:59:58  17          @docs/bin/more/notes\n";
const std::string progLine = "2024/03/01  01:02:04  20          @docs/bin/prog.EXE\n";
const std::string guideLine = "2024/03/10  12:30:08  26          @docs/guide.TXT\n";
const std::string topLine = "2024/03/15  09:00:00  42          @top.txt\n";


struct ModeRow {
  const char* name;
  SearchOptions options;
  std::string expected;
};

TEST(SearchReport, EveryModeGivesItsWholeReport) {
  ModeTree tree;
  TempDir scratch;
  ScopedCurrentDir cwd(scratch.path());
  ScopedClock clock({searchTime});
  SearchWindow& window = mainWindow();
  window.menuBar.uncheckItem(MI_KEEP_RESULTS);

  const ModeRow rows[] = {
      {"plain, not case-sensitive", {},
       header("alpha") + separator + hiddenLine + "alpha\n" + separator + notesLine + "x ALPHA end" + separator +
           progLine + "alpha inside binary\n" + separator + guideLine + "The Alpha and\n" + separator + topLine +
           "alpha one\nalphabet soup\n" + footer(5, 5)},
      {"case-sensitive", {.caseFlag = 1},
       header("alpha") + separator + hiddenLine + "alpha\n" + separator + progLine + "alpha inside binary\n" +
           separator + topLine + "alpha one\nalphabet soup\n" + footer(5, 3)},
      {"header shows the pattern as typed", {.pattern = "ALPHA one"},
       header("ALPHA one") + separator + topLine + "alpha one\n" + footer(5, 1)},
      {"line numbers", {.lineFlag = 1},
       header("alpha") + separator + hiddenLine + "1: alpha\n" + separator + notesLine + "2: x ALPHA end" +
           separator + progLine + "1: alpha inside binary\n" + separator + guideLine + "1: The Alpha and\n" +
           separator + topLine + "1: alpha one\n3: alphabet soup\n" + footer(5, 5)},
      {"NOT", {.notFlag = 1},
       header("alpha") + separator + notesLine + "first\n" + separator + guideLine + "omega a*b\n" + separator +
           topLine + "Beta two\nno match\n" + footer(5, 3)},
      {"NAME", {.nameFlag = 1},
       header("alpha") + hiddenLine + notesLine + progLine + guideLine + topLine + footer(5, 5)},
      {"NOT with NAME", {.notFlag = 1, .nameFlag = 1},
       header("alpha") + notesLine + guideLine + topLine + footer(5, 3)},
      {"files only", {.whereFlag = 1},
       "\nSearching in \"@\"\nUsing file mask \"*\"\n\n" + hiddenLine + notesLine + progLine + guideLine + topLine +
           footer(5, 5)},
      {"ABSOLUTE", {.pattern = "a*b", .absFlag = 1},
       header("a*b") + separator + guideLine + "omega a*b\n" + footer(5, 1)},
      {"wild cards", {.pattern = "a*b"},
       header("a*b") + separator + progLine + "alpha inside binary\n" + separator + guideLine + "omega a*b\n" +
           separator + topLine + "alphabet soup\n" + footer(5, 3)},
      {"newer than 5 days", {.lessFlag = 1, .daysOld = 5},
       header("alpha", "*", "Searching files 5 days old or less\n") + separator + hiddenLine + "alpha\n" +
           separator + guideLine + "The Alpha and\n" + separator + topLine + "alpha one\nalphabet soup\n" +
           footer(3, 3)},
      {"older than 5 days", {.moreFlag = 1, .daysOld = 5},
       header("alpha", "*", "Searching files more than 5 days old\n") + separator + notesLine + "x ALPHA end" +
           separator + progLine + "alpha inside binary\n" + footer(2, 2)},
      {"newer and older together pass every file", {.nameFlag = 1, .lessFlag = 1, .moreFlag = 1, .daysOld = 5},
       header("alpha", "*", "Searching files 5 days old or less\nSearching files more than 5 days old\n") +
           hiddenLine + notesLine + progLine + guideLine + topLine + footer(5, 5)},
      {"skip known binary files", {.exeFlag = 1, .whereFlag = 1},
       "\nSearching in \"@\"\nUsing file mask \"*\"\nSkipping known binary files\n\n" + hiddenLine + notesLine +
           guideLine + topLine + footer(4, 4)},
      {"mask is case-insensitive and directories are entered whatever it says", {.mask = "*.txt"},
       header("alpha", "*.txt") + separator + hiddenLine + "alpha\n" + separator + guideLine + "The Alpha and\n" +
           separator + topLine + "alpha one\nalphabet soup\n" + footer(3, 3)},
      {"no sub-directories", {.dirFlag = 0},
       header("alpha") + separator + topLine + "alpha one\nalphabet soup\n" + footer(1, 1)},
  };
  for (const ModeRow& row : rows) {
    SCOPED_TRACE(row.name);
    SearchOptions options = row.options;
    options.path = tree.root();
    applyOptions(options);
    runSearchJob(&window);
    EXPECT_EQ(window.display.text().str(), withRoot(row.expected, tree.root()));
    EXPECT_FALSE(exists(scratch / "__tmp__"));
    EXPECT_EQ(searchRunning, 0);
  }
}

struct LimitRow {
  const char* name;
  SearchOptions options;
  std::string expected;
};

// Over-long settings are never cut to fit, and a mask is a name, never a path: the search does not
// run, and the report says why.
TEST(SearchReport, SettingsThatCannotBeUsedAreRefusedWithALine) {
  TempDir tree;
  writeFile(tree / "a.txt", "alpha\n");
  setModified(tree / "a.txt", 2024, 3, 15, 9, 0, 0);
  TempDir scratch;
  ScopedCurrentDir cwd(scratch.path());
  ScopedClock clock({searchTime});
  SearchWindow& window = mainWindow();
  window.menuBar.uncheckItem(MI_KEEP_RESULTS);

  const std::string root = tree.path() + "/";
  const std::string pattern2047(2047, 'x');
  const std::string pattern2048(2048, 'x');
  const std::string mask511(511, '*');
  const std::string mask512(512, '*');
  // A path that does not exist, padded to the length wanted.
  auto pathOf = [&](std::size_t length) {
    std::string path = root + "no/";
    while (path.size() < length) path += "p/";
    path.resize(length);
    return path;
  };
  const std::string path507 = pathOf(507);
  const std::string path508 = pathOf(508);
  const std::string aLine = "2024/03/15  09:00:00  6           @a.txt\n";

  const LimitRow rows[] = {
      {"pattern of 2047 fits", {.pattern = pattern2047, .dirFlag = 0}, header(pattern2047) + footer(1, 0)},
      {"pattern of 2048 is refused", {.pattern = pattern2048, .dirFlag = 0},
       header(pattern2048) + "Search pattern too long: more than 2047 characters\n"},
      {"files-only mode never uses the pattern", {.pattern = pattern2048, .dirFlag = 0, .whereFlag = 1},
       "\nSearching in \"@\"\nUsing file mask \"*\"\n\n" + aLine + footer(1, 1)},
      {"mask of 511 fits the snapshot, not a directory's search specification", {.mask = mask511, .dirFlag = 0},
       header("alpha", mask511) + "\nPath longer than 511 characters, files not searched: @" + mask511 + "\n" +
           footer(0, 0)},
      {"mask of 512 is refused", {.mask = mask512, .dirFlag = 0},
       header("alpha", mask512) + "File mask too long: more than 511 characters\n"},
      {"path of 507 fits", {.path = path507, .dirFlag = 0},
       "\nSearching for \"alpha\"\nSearching in \"" + path507 +
           "\"\nUsing file mask \"*\"\n\n\nError during file search - DosFindFirst\n\nERROR_PATH_NOT_FOUND:\n" +
           footer(0, 0)},
      {"path of 508 is refused", {.path = path508, .dirFlag = 0},
       "\nSearching for \"alpha\"\nSearching in \"" + path508 +
           "\"\nUsing file mask \"*\"\n\nSearch path too long: more than 507 characters\n"},
      {"a mask holding \"/\" is refused", {.mask = "sub/*.txt"},
       header("alpha", "sub/*.txt") + "File mask may not hold \"/\": it names files, not directories\n"},
      {"every over-long value is named", {.path = path508, .mask = mask512, .pattern = pattern2048},
       "\nSearching for \"" + pattern2048 + "\"\nSearching in \"" + path508 + "\"\nUsing file mask \"" + mask512 +
           "\"\n\nSearch pattern too long: more than 2047 characters\n"
           "File mask too long: more than 511 characters\nSearch path too long: more than 507 characters\n"},
  };
  for (const LimitRow& row : rows) {
    SCOPED_TRACE(row.name);
    SearchOptions options = row.options;
    if (options.path.empty()) options.path = root;
    applyOptions(options);
    runSearchJob(&window);
    EXPECT_EQ(window.display.text().str(), withRoot(row.expected, root));
    EXPECT_FALSE(exists(scratch / "__tmp__"));
    EXPECT_EQ(searchRunning, 0);
  }
}

struct ClockRow {
  const char* name;
  LocalTime start;
  LocalTime end;
  const char* times;
};

TEST(SearchReport, FooterTimesWrapPastMidnightAndDropWholeDays) {
  TempDir tree;
  TempDir scratch;
  ScopedCurrentDir cwd(scratch.path());
  SearchWindow& window = mainWindow();
  window.menuBar.uncheckItem(MI_KEEP_RESULTS);

  const ClockRow rows[] = {
      {"a few seconds", localTimeAt(2024, 3, 15, 10, 15, 2), localTimeAt(2024, 3, 15, 10, 15, 6),
       "10:15:02 and took 00:00:04"},
      {"past midnight", localTimeAt(2024, 3, 15, 23, 59, 50), localTimeAt(2024, 3, 16, 0, 0, 10),
       "23:59:50 and took 00:00:20"},
      {"a day and seven seconds", localTimeAt(2024, 3, 15, 10, 0, 0), localTimeAt(2024, 3, 16, 10, 0, 7),
       "10:00:00 and took 00:00:07"},
      {"hours", localTimeAt(2024, 3, 15, 0, 0, 0), localTimeAt(2024, 3, 15, 13, 4, 5), "00:00:00 and took 13:04:05"},
  };
  for (const ClockRow& row : rows) {
    SCOPED_TRACE(row.name);
    // The date, the start and the end: three readings of the clock.
    ScopedClock clock({row.start, row.start, row.end});
    applyOptions({.path = tree.path() + "/"});
    runSearchJob(&window);
    EXPECT_EQ(window.display.text().str(), withRoot(header("alpha") + footer(0, 0, row.times), tree.path() + "/"));
  }
}

}  // namespace

namespace {

// One file, so that every search lists at least one directory entry after the first.
struct OneFileTree {
  OneFileTree() {
    writeFile(dir / "a.txt", "alpha\n");
    setModified(dir / "a.txt", 2024, 3, 15, 9, 0, 0);
  }
  std::string root() const { return dir.path() + "/"; }
  std::string report() const {
    return withRoot(header("alpha") + separator + "2024/03/15  09:00:00  6           @a.txt\nalpha\n" + footer(1, 1),
                    root());
  }
  TempDir dir;
};

void showText(SearchWindow& window, const char* text) {
  window.display.removeAll();
  window.display.addAsLast(text);
}

TEST(SearchJob, PutsTheReportAtTheTopAndGivesTheMenusBack) {
  OneFileTree tree;
  TempDir scratch;
  ScopedCurrentDir cwd(scratch.path());
  ScopedClock clock({searchTime});
  SearchWindow& window = mainWindow();
  window.menuBar.uncheckItem(MI_KEEP_RESULTS);
  window.windowTitle.setViewText("");
  showText(window, "old");
  applyOptions({.path = tree.root()});

  ASSERT_TRUE(runJob(window));
  EXPECT_EQ(window.display.text().str(), tree.report());
  EXPECT_EQ(window.display.cursorPosition(), 0u);
  EXPECT_TRUE(menusOfNoSearch(window));
  EXPECT_EQ(searchRunning, 0);
  EXPECT_FALSE(exists(scratch / "__tmp__"));
  EXPECT_EQ(window.windowTitle.viewText().str(), "");
}

struct KeepRow {
  const char* name;
  bool checkedWhenJobBegins;
  bool checkedWhenReportIsShown;
  std::string after;  // what follows the report in the display
};

// "Do not clear past results" is read when the job begins and again just before the report goes in;
// in between, the check mark changes and the user types a line.
TEST(SearchJob, KeepPastResultsIsReadAtBothEnds) {
  OneFileTree tree;
  TempDir scratch;
  ScopedCurrentDir cwd(scratch.path());
  ScopedClock clock({searchTime});
  SearchWindow& window = mainWindow();

  const KeepRow rows[] = {
      {"unchecked at both: emptied twice, typing lost", false, false, ""},
      {"checked at both: report ahead of earlier text", true, true, "old\ntyped"},
      {"unchecked before the report: emptied at the end", true, false, ""},
      {"checked before the report: typing kept", false, true, "typed"},
  };
  for (const KeepRow& row : rows) {
    SCOPED_TRACE(row.name);
    applyOptions({.path = tree.root()});
    showText(window, "old");
    window.menuBar.checkItem(MI_KEEP_RESULTS, row.checkedWhenJobBegins);
    std::atomic<bool> done{false};
    ScopedDirectoryObserver observer([&] {
      if (done.exchange(true)) return;
      window.display.addLineAsLast("typed");
      window.menuBar.checkItem(MI_KEEP_RESULTS, row.checkedWhenReportIsShown);
    });
    ASSERT_TRUE(runJob(window));
    EXPECT_TRUE(done);
    EXPECT_EQ(window.display.text().str(), tree.report() + row.after);
    EXPECT_EQ(window.display.cursorPosition(), 0u);
    EXPECT_TRUE(menusOfNoSearch(window));
  }
  window.menuBar.uncheckItem(MI_KEEP_RESULTS);
}

struct BlockedRow {
  const char* name;
  std::function<void(const TempDir&)> plant;  // puts something in the way of the report's own name
  bool keepPastResults;
  const char* display;
};

// The report is created under a name of this process (then renamed to "__tmp__"): what stands there
// keeps its place, and the search cannot begin.
TEST(SearchJob, AReportFileThatCannotBeCreatedShowsInTheTitle) {
  OneFileTree tree;
  SearchWindow& window = mainWindow();
  const std::string own = "__tmp__." + std::to_string(getpid());
  const BlockedRow rows[] = {
      {"a directory under the report's own name", [&](const TempDir& d) { std::filesystem::create_directory(d / own); },
       false, ""},
      {"a link under the report's own name to a file",
       [&](const TempDir& d) {
         writeFile(d / "target", "keep me");
         std::filesystem::create_symlink(d / "target", d / own);
       },
       false, ""},
      {"a dangling link under the report's own name",
       [&](const TempDir& d) { std::filesystem::create_symlink(d / "target", d / own); }, true, "old"},
  };
  for (const BlockedRow& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir scratch;
    row.plant(scratch);
    const std::string targetBefore = readFile(scratch / "target");
    ScopedCurrentDir cwd(scratch.path());
    applyOptions({.path = tree.root()});
    window.windowTitle.setViewText("");
    window.menuBar.checkItem(MI_KEEP_RESULTS, row.keepPastResults);
    showText(window, "old");

    ASSERT_TRUE(runJob(window));
    EXPECT_EQ(window.windowTitle.viewText().str(), " Unable to open file");
    EXPECT_EQ(window.display.text().str(), row.display);
    EXPECT_TRUE(menusOfNoSearch(window));
    EXPECT_EQ(searchRunning, 0);
    EXPECT_EQ(readFile(scratch / "target"), targetBefore);  // a link is never written through
  }
  window.menuBar.uncheckItem(MI_KEEP_RESULTS);
  window.windowTitle.setViewText("");
}

// Regression: the job emptied the display outside an undo step, which dropped the history, so Undo
// right after a search left an empty display with no way back to the note typed before it.
TEST(SearchJob, UndoRightAfterASearchGivesBackTheTextShownBeforeIt) {
  OneFileTree tree;
  SearchWindow& window = mainWindow();
  const struct {
    const char* name;
    SearchOptions options;
    bool keepPastResults;
    bool noReportFile;
    bool stop;
  } rows[] = {
      {"a report", {}, false, false, false},
      {"a report above kept results", {}, true, false, false},
      {"no report file", {}, false, true, false},
      {"stopped", {}, false, false, true},
      {"an invalid pattern", {.pattern = "*"}, false, false, false},
      {"an invalid pattern above kept results", {.pattern = "*"}, true, false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir scratch;
    if (row.noReportFile) std::filesystem::create_directory(scratch / "__tmp__");
    ScopedCurrentDir cwd(scratch.path());
    SearchOptions options = row.options;
    options.path = tree.root();
    applyOptions(options);
    window.menuBar.checkItem(MI_KEEP_RESULTS, row.keepPastResults);
    showText(window, "a note\ntyped");
    window.display.setCursorPosition(3);
    ScopedDirectoryObserver observer([&] {
      if (row.stop) stopRequested = 1;
    });
    ASSERT_TRUE(runJob(window));
    window.display.undo();
    EXPECT_EQ(window.display.text().str(), "a note\ntyped");
  }
  window.menuBar.uncheckItem(MI_KEEP_RESULTS);
  window.windowTitle.setViewText("");
}

TEST(SearchJob, IdleTimePriorityWhenItsItemIsChecked) {
  OneFileTree tree;
  TempDir scratch;
  ScopedCurrentDir cwd(scratch.path());
  SearchWindow& window = mainWindow();
  window.menuBar.uncheckItem(MI_KEEP_RESULTS);
  const struct {
    bool idleChecked;
    int policy;
  } rows[] = {{true, SCHED_IDLE}, {false, SCHED_OTHER}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.idleChecked ? "checked" : "unchecked");
    applyOptions({.path = tree.root()});
    window.menuBar.checkItem(MI_IDLE, row.idleChecked);
    std::atomic<int> policy{-1};
    ScopedDirectoryObserver observer([&] {
      if (policy == -1) policy = sched_getscheduler(0);
    });
    ASSERT_TRUE(runJob(window));
    EXPECT_EQ(policy, row.policy);
  }
  window.menuBar.uncheckItem(MI_IDLE);
}

}  // namespace

namespace {

// No thread can be had: the search never begins, so the menus must not stay as for a running search.
// The step runs as nobody with a process limit of 0, where creating a thread fails.
TEST(SearchJob, AThreadThatCannotBeStartedGivesTheMenusBack) {
  SearchWindow& window = mainWindow();
  const int result = runAsNobody([&] {
    alarm(20);  // a hang would end the step, not the test run
    const rlimit none{0, 0};
    if (setrlimit(RLIMIT_NPROC, &none) != 0) return 2;
    prepareStart(window);
    startSearchThread(&window);
    return menusOfNoSearch(window) && searchRunning == 0 && IThread::runningCount() == 0 ? 0 : 1;
  });
  EXPECT_EQ(result, 0);
}

}  // namespace

namespace {

// A report bigger than the memory left cannot go into the display: the search ends as every search
// does, its report file removed and the menus back, the display as it was, and a box says why. The
// worker sets the child's address space a little above its use once the walk has begun.
TEST(SearchReport, AReportTooBigForTheMemoryLeftEndsTheSearchCleanly) {
  TempDir tree;
  std::string lines;
  for (std::size_t i = 0; i < (std::size_t{20} << 20); ++i) lines += "e\n";  // a report of over 60 MB
  writeFile(tree / "many.txt", lines);
  SearchWindow& window = mainWindow();
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "results kept" : "results cleared");
    TempDir scratch;
    ScopedCurrentDir cwd(scratch.path());
    window.display.removeAll();
    window.display.addAsLast("old");
    window.menuBar.checkItem(MI_KEEP_RESULTS, keep);
    const int result = runInChild([&] {
      alarm(60);
      applyOptions({.path = tree.path() + "/", .pattern = "e"});
      std::atomic<bool> limited{false};
      ScopedDirectoryObserver observer([&] {
        if (!limited.exchange(true)) limitMemoryToUsePlus(std::size_t{24} << 20);
      });
      ModalAnswerer answerer("OK");
      if (!runJob(window, std::chrono::seconds(50))) return 2;
      const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
      setrlimit(RLIMIT_AS, &unlimited);
      if (window.display.text().str() != (keep ? "old" : "")) return 3;
      if (!menusOfNoSearch(window) || searchRunning != 0 || !std::filesystem::is_empty(scratch.path())) return 4;
      return answerer.seen().size() == 1 && answerer.done() &&
                     answerer.seen()[0].text ==
                         "There was not enough memory to take in the text. The display is unchanged."
                 ? 0
                 : 5;
    });
    EXPECT_EQ(result, 0);
  }
  window.menuBar.uncheckItem(MI_KEEP_RESULTS);
}

}  // namespace

namespace {

struct EarlyRow {
  const char* name;
  SearchOptions options;
  unsigned failingAllocation;  // 0: none
  bool keepPastResults;
  std::string expected;  // "@" is the tree
};

// A compile failure ends the report after its header, without walk or footer. Failures 1 and 2 add a
// line of one blank and insert the report at the cursor; the others insert it at the top.
TEST(SearchReport, CompileFailuresEndTheReportEarly) {
  TempDir tree;
  writeFile(tree / "a.txt", "alpha\n");
  TempDir scratch;
  ScopedCurrentDir cwd(scratch.path());
  ScopedClock clock({searchTime});
  SearchWindow& window = mainWindow();
  const std::string invalid = header("*") + "You have specified an invalid pattern!\n";

  const EarlyRow rows[] = {
      {"an invalid pattern", {.pattern = "*"}, 0, false, invalid},
      {"an invalid pattern, results kept: at the top", {.pattern = "***"}, 0, true,
       header("***") + "You have specified an invalid pattern!\n" + "old"},
      {"an empty pattern", {.pattern = ""}, 0, false, header("") + "You have specified an invalid pattern!\n"},
      {"memory 1, results kept: a blank line, then the report at the cursor", {.absFlag = 1}, 1, true,
       header("alpha") + "1: Unable to get memory!\n" + "old\n "},
      {"memory 2, results kept", {}, 1, true, header("alpha") + " 2: Unable to get memory! \n" + "old\n "},
      // Emptied, the display's cursor stands at its end, behind the blank.
      {"memory 2 on an emptied display", {}, 1, false, " " + header("alpha") + " 2: Unable to get memory! \n"},
      {"memory 4", {}, 2, false, header("alpha") + " 4: Unable to get memory!\n"},
      {"memory 5", {}, 3, true, header("alpha") + " 5: Unable to get memory!\n" + "old"},
      {"memory 3", {.pattern = "?x"}, 2, false, header("?x") + " 3: Unable to get memory!\n"},
  };
  for (const EarlyRow& row : rows) {
    SCOPED_TRACE(row.name);
    SearchOptions options = row.options;
    options.path = tree.path() + "/";
    applyOptions(options);
    showText(window, "old");
    window.display.setCursorPosition(0);
    window.menuBar.checkItem(MI_KEEP_RESULTS, row.keepPastResults);
    failAllocationForTest(row.failingAllocation);
    runSearchJob(&window);
    failAllocationForTest(0);
    EXPECT_EQ(window.display.text().str(), withRoot(row.expected, tree.path() + "/"));
    EXPECT_FALSE(exists(scratch / "__tmp__"));
    EXPECT_EQ(searchRunning, 0);
  }
  window.menuBar.uncheckItem(MI_KEEP_RESULTS);
}

}  // namespace

namespace {

// A tree with one link to a special file of the system, searched from a scratch directory.
class SpecialFileTest : public testing::Test {
 protected:
  void link(const char* target) { std::filesystem::create_symlink(target, tree / "special"); }
  std::string root() const { return tree.path() + "/"; }

  TempDir tree;
  TempDir scratch;
  ScopedCurrentDir cwd{scratch.path()};
  ScopedClock clock{{searchTime}};
  SearchWindow& window = mainWindow();
};

// A read that would wait (the kernel's message log, searched as root) is the end of that file.
TEST_F(SpecialFileTest, AFileWhoseReadWouldWaitIsTreatedAsEnded) {
  writeFile(tree / "a.txt", "alpha\n");
  link("/proc/kmsg");
  window.menuBar.uncheckItem(MI_KEEP_RESULTS);
  applyOptions({.path = root(), .nameFlag = 1});
  ASSERT_TRUE(runJob(window, std::chrono::seconds(20)));
  EXPECT_TRUE(window.display.text().str().ends_with(footer(2, 1)));
}

// Stop takes effect inside a file that never ends; what the file gave so far stays, and the report
// ends as after any stop.
TEST_F(SpecialFileTest, StopEndsTheSearchInsideAnEndlessFile) {
  link("/proc/self/pagemap");
  window.menuBar.uncheckItem(MI_KEEP_RESULTS);
  applyOptions({.path = root(), .notFlag = 1});
  prepareStart(window);
  startSearchThread(&window);
  ASSERT_TRUE(waitUntil([] { return lineNumber > 1000; }, std::chrono::seconds(20)));
  stopRequested = 1;
  disableMenuItem(window.menuBar, MI_STOP);
  ASSERT_TRUE(waitForJobEnd(window, std::chrono::seconds(20)));
  const std::string text = window.display.text().str();
  EXPECT_TRUE(text.starts_with(withRoot(header("alpha") + separator, root())));
  EXPECT_NE(text.find("  0           " + root() + "special\n"), std::string::npos);
  EXPECT_TRUE(text.ends_with(footer(1, 1)));
}

struct SwapRow {
  const char* name;
  std::string parent;  // sub becomes a link out of the tree once the walk has listed ".." of a child of
                       // this directory of the tree
  std::string errors;
};

// A directory replaced by a link while the walk is below its parent is never walked: every directory
// the walk opens is the one its parent listed.
TEST(SearchReport, TheWalkNeverLeavesItsTree) {
  const std::string dirFirstFailed = "\nError during directory search - DosFindFirst\n\nERROR_PATH_NOT_FOUND:\n";
  const std::string filesFirstFailed = "\nError during file search - DosFindFirst\n\nERROR_PATH_NOT_FOUND:\n";
  const SwapRow rows[] = {
      {"while sub is listed", "", dirFirstFailed + filesFirstFailed},
      {"while inner, below sub, is listed", "sub", filesFirstFailed + filesFirstFailed},
  };
  ScopedClock clock({searchTime});
  SearchWindow& window = mainWindow();
  window.menuBar.uncheckItem(MI_KEEP_RESULTS);
  for (const SwapRow& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir tree;
    TempDir outside;
    TempDir scratch;
    ScopedCurrentDir cwd(scratch.path());
    const std::string root = tree.path() + "/";
    writeFile(root + "top.txt", "alpha top\n");
    setModified(root + "top.txt", 2024, 3, 15, 9, 0, 0);
    writeFile(root + "sub/s.txt", "alpha s\n");
    writeFile(root + "sub/inner/i.txt", "alpha i\n");
    writeFile(outside / "inner/secret.txt", "alpha secret\n");
    writeFile(outside / "secret.txt", "alpha secret\n");
    struct stat parent;
    ASSERT_EQ(stat((root + row.parent).c_str(), &parent), 0);
    bool swapped = false;
    ScopedDirectoryObserver observer([&] {
      if (swapped || std::strcmp(findBuffer.achName, "..") != 0 || findBuffer.identity.inode != parent.st_ino) return;
      swapped = true;
      std::filesystem::rename(root + "sub", outside / "moved");
      std::filesystem::create_directory_symlink(outside.path(), root + "sub");
    });
    applyOptions({.path = root});
    runSearchJob(&window);
    EXPECT_EQ(window.display.text().str(),
              withRoot(header("alpha") + row.errors + separator +
                           "2024/03/15  09:00:00  10          @top.txt\nalpha top\n" + footer(1, 1),
                       root));
  }
}

}  // namespace

namespace {

// A file whose path has come to lead out of the tree since the walk listed it is read where the walk
// listed it: the file outside is never read.
TEST(SearchReport, AFileIsReadOnlyWhereTheWalkListedIt) {
  TempDir tree;
  TempDir outside;
  TempDir scratch;
  ScopedCurrentDir cwd(scratch.path());
  const std::string root = tree.path() + "/";
  for (const char* name : {"i1.txt", "i2.txt"}) {
    writeFile(root + "sub/inner/" + name, "alpha in the tree\n");
    writeFile(outside / (std::string("inner/") + name), "alpha secret\n");
  }
  // inner's entries: two in its sub-directory pass, then the first of its file pass, after whose
  // scan sub becomes a link out of the tree.
  int sightings = 0;
  ScopedDirectoryObserver observer([&] {
    if (findBuffer.achName[0] != 'i' || std::strlen(findBuffer.achName) != 6 || ++sightings != 3) return;
    std::filesystem::rename(root + "sub", outside / "moved");
    std::filesystem::create_directory_symlink(outside.path(), root + "sub");
  });
  SearchWindow& window = mainWindow();
  window.menuBar.uncheckItem(MI_KEEP_RESULTS);
  applyOptions({.path = root});
  runSearchJob(&window);
  const std::string text = window.display.text().str();
  EXPECT_EQ(text.find("secret"), std::string::npos);
  EXPECT_EQ(text.find("Unable to open"), std::string::npos);
  const std::size_t first = text.find("alpha in the tree");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(text.find("alpha in the tree", first + 1), std::string::npos) << "both files read";
}

}  // namespace
