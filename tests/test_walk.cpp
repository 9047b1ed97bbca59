// The directory walk: its order, path forms, error blocks, what it never follows, the stop polls,
// the path-buffer limits, and the activity indicator.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "platform/dosfind.h"
#include "support/fixtures.h"
#include "support/searchRun.h"

namespace {

const std::string separator = "\n---------------------------\n";

std::string header(const std::string& path, const std::string& pattern = "alpha", const std::string& mask = "*") {
  return "\nSearching for \"" + pattern + "\"\nSearching in \"" + path + "\"\nUsing file mask \"" + mask + "\"\n\n";
}
// The heading when whereFlag is 1: no pattern is searched for, so its line is missing. The path
// stands as it was given; a final separator that the walk adds shows in the file lines, not here.
std::string filesOnlyHeader(const std::string& path) {
  return "\nSearching in \"" + path + "\"\nUsing file mask \"*\"\n\n";
}
std::string footer(int searched, int found) {
  return "\nSearched " + std::to_string(searched) + " files and found " + std::to_string(found) +
         " files\nSearch started at 10:15:02 and took 00:00:00\n";
}
// The size is padded to 11 columns and one blank follows, so a 6 stands before 11 blanks. The
// default 6 is the length of "alpha\n", and the date is the one writeDated sets.
std::string fileLine(const std::string& path, int size = 6) {
  std::string sizeField = std::to_string(size);
  sizeField.resize(11, ' ');
  return "2024/03/15  09:00:00  " + sizeField + " " + path + "\n";
}

void writeDated(const std::string& path, const std::string& content) {
  writeFile(path, content);
  setModified(path, 2024, 3, 15, 9, 0, 0);
}

// Runs the search on this thread, as the job would, and gives the display's text.
std::string search(const SearchOptions& options) {
  SearchWindow& window = mainWindow();
  // The window outlives this call, so keeping results is switched off; otherwise text of an
  // earlier search could stand in front of this one's.
  window.menuBar.uncheckItem(MI_KEEP_RESULTS);
  applyOptions(options);
  runSearchJob(&window);
  return window.display.text().str();
}

// What a test of the search needs around it. Members are destroyed in reverse order, so the
// current directory is switched back before scratch, which it pointed to, goes away.
struct Searching {
  TempDir scratch;
  ScopedCurrentDir cwd{scratch.path()};
  ScopedClock clock{{searchTime}};
};

// One search and the text it must give. "@" in the expected text stands for the tree's root with
// its final slash and is filled in by withRoot, since the temporary path is not known beforehand.
struct OrderRow {
  const char* name;
  std::string path;  // under the tree's root "@"
  int dirFlag;
  std::string expected;
};

// No directory searched here has more than one file and one sub-directory, so the expected order
// does not hang on how the file system lists entries. A search of A/ goes down through A/B to
// A/B/C and lists files on the way back: c1, b1, a1.
TEST(DirectoryWalk, SubDirectoriesFirstDeepestFirstAndThePathForms) {
  TempDir tree;
  const std::string root = tree.path() + "/";
  writeDated(root + "A/a1.txt", "x\n");
  writeDated(root + "A/B/b1.txt", "x\n");
  writeDated(root + "A/B/C/c1.txt", "x\n");
  writeDated(root + "D:/d.txt", "x\n");
  Searching searching;

  const OrderRow rows[] = {
      {"the deepest files first, the search path's own last", "A/", 1,
       filesOnlyHeader("@A/") + fileLine("@A/B/C/c1.txt", 2) + fileLine("@A/B/b1.txt", 2) +
           fileLine("@A/a1.txt", 2) + footer(3, 3)},
      {"without sub-directories only the path's own files", "A/", 0,
       filesOnlyHeader("@A/") + fileLine("@A/a1.txt", 2) + footer(1, 1)},
      {"a path without a final separator gets one", "A", 1,
       filesOnlyHeader("@A") + fileLine("@A/B/C/c1.txt", 2) + fileLine("@A/B/b1.txt", 2) +
           fileLine("@A/a1.txt", 2) + footer(3, 3)},
      {"a path ending with a colon is a name like any other", "D:", 1,
       filesOnlyHeader("@D:") + fileLine("@D:/d.txt", 2) + footer(1, 1)},
  };
  for (const OrderRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(search({.path = root + row.path, .dirFlag = row.dirFlag, .whereFlag = 1}), withRoot(row.expected, root));
  }
}

struct ErrorRow {
  const char* name;
  std::string path;  // under "@"
  std::string mask;
  int dirFlag;
  unsigned failingCall;  // 0: none
  // The code the failing call gives. Two rows set bits above the low 16: 0x10005 is reported as
  // error 5, and 0x10012 becomes 18, ERROR_NO_MORE_FILES, which ends the pass without an error
  // block.
  APIRET code;
  std::string body;
  // Counts for the footer. A failure in the sub-directory pass leaves the directory before its
  // file pass, so x.txt is not counted; when the file pass fails at DosFindNext, x.txt has already
  // been scanned and both counts are 1.
  int searched, found;
};

TEST(DirectoryWalk, FailedDirectoryCallsWriteTheirBlockAndTheWalkGoesOn) {
  TempDir tree;
  const std::string root = tree.path() + "/";
  writeDated(root + "x.txt", "alpha\n");
  const std::string xBlock = separator + fileLine("@x.txt") + "alpha\n";
  Searching searching;

  // With one file and no sub-directory, the calls come in a fixed order whatever the file system's
  // order: the first DosFindFirst, then the first DosFindNext, of the first pass that runs.
  const ErrorRow rows[] = {
      {"sub-directory pass, DosFindFirst: the directory is left", "", "*", 1, 1, 5,
       "\nError during directory search - DosFindFirst\n\n Unknown error 5 :\n", 0, 0},
      {"sub-directory pass, DosFindNext: the directory's files are not scanned", "", "*", 1, 2, 6,
       "\nError during directory search - DosFindNext\n\nERROR_INVALID_HANDLE:\n", 0, 0},
      {"file pass, DosFindFirst", "", "*", 0, 1, 206,
       "\nError during file search - DosFindFirst\n\nERROR_FILENAME_EXCED_RANGE :\n", 0, 0},
      {"file pass, DosFindNext: after the file found", "", "*", 0, 2, 65535,
       xBlock + "\nError during file search - DosFindNext\n\n Unknown error 65535 :\n", 1, 1},
      {"only the low 16 bits of a code count", "", "*", 0, 1, 0x10005,
       "\nError during file search - DosFindFirst\n\n Unknown error 5 :\n", 0, 0},
      {"a code whose low 16 bits say no more files is no failure", "", "*", 0, 1, 0x10012, "", 0, 0},
      {"a missing search path, sub-directories on", "missing/", "*", 1, 0, 0,
       "\nError during directory search - DosFindFirst\n\nERROR_PATH_NOT_FOUND:\n", 0, 0},
      {"a missing search path, sub-directories off", "missing/", "*", 0, 0, 0,
       "\nError during file search - DosFindFirst\n\nERROR_PATH_NOT_FOUND:\n", 0, 0},
      {"no file matching the mask writes nothing", "", "*.none", 1, 0, 0, "", 0, 0},
  };
  for (const ErrorRow& row : rows) {
    SCOPED_TRACE(row.name);
    const SearchOptions options{.path = root + row.path, .mask = row.mask, .dirFlag = row.dirFlag};
    if (row.failingCall != 0) failDirectoryCallForTest(row.failingCall, row.code);
    const std::string report = search(options);
    // Disarmed whether or not the call was reached, so that a leftover failure cannot strike the
    // next row's search.
    failDirectoryCallForTest(0, 0);
    EXPECT_EQ(report, withRoot(header("@" + row.path, "alpha", row.mask) + row.body + footer(row.searched, row.found),
                               root));
  }
}

// Permission bits stop only an unprivileged user, so this walk runs as nobody.
TEST(DirectoryWalk, AnUnreadableSubDirectoryIsReportedAndItsParentGoesOn) {
  TempDir tree;
  const std::string root = tree.path() + "/";
  writeDated(root + "x.txt", "alpha\n");
  writeDated(root + "locked/inner.txt", "alpha\n");
  chmod((root + "locked").c_str(), 0);
  TempDir scratch;
  EXPECT_EQ(walkAsNobody({.path = root}, scratch / "report"), 11);
  // The report file holds CR LF where the display text has plain newlines, and no heading or
  // footer is expected here. The error comes first because sub-directories are entered before the
  // parent's own files are scanned.
  EXPECT_EQ(readFile(scratch / "report"),
            withRoot("\r\nError during directory search - DosFindFirst\r\n\r\n Unknown error 5 :\r\n"
                     "\r\n---------------------------\r\n2024/03/15  09:00:00  6           @x.txt\r\nalpha\r\n",
                     root));
}

// Regression: a fifo would block the search for ever on its open, a link loop would trap the walk.
TEST(DirectoryWalk, NeverOpensAFifoNorFollowsALinkOrAHiddenDirectory) {
  TempDir tree;
  const std::string root = tree.path() + "/";
  writeDated(root + "x.txt", "alpha\n");
  writeDated(root + ".hidden/y.txt", "alpha\n");
  mkfifo((root + "pipe").c_str(), 0644);
  // A walk that followed self would come back to the same directory through self/self and so on;
  // up would lead it out of the tree.
  std::filesystem::create_directory_symlink(".", root + "self");
  std::filesystem::create_directory_symlink("..", root + "up");
  std::filesystem::create_symlink("nowhere", root + "dangling");
  Searching searching;
  SearchWindow& window = mainWindow();
  window.menuBar.uncheckItem(MI_KEEP_RESULTS);
  applyOptions({.path = root});
  ASSERT_TRUE(runJob(window, std::chrono::seconds(20)));
  EXPECT_EQ(window.display.text().str(),
            withRoot(header("@") + separator + fileLine("@x.txt") + "alpha\n" + footer(1, 1), root));
}

// Counts the process's open descriptors: every directory search the walk opens must be closed.
std::size_t openDescriptors() {
  std::size_t count = 0;
  // The iterator's own descriptor is counted too. It is in both readings that the test compares,
  // so it cancels out.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// The name of the first file the file pass lists in directory.
std::string firstFileListed(const std::string& directory) {
  FILEFINDBUF3 entry;
  HDIR handle = HDIR_CREATE;
  unsigned long count = 1;
  EXPECT_EQ(DosFindFirst((directory + "/*").c_str(), &handle, 0x27, &entry, sizeof entry, &count, FIL_STANDARD), 0u);
  DosFindClose(handle);
  return entry.achName;
}

TEST(DirectoryWalk, AStopIsSeenBetweenFilesAndEveryOpenSearchIsClosed) {
  TempDir tree;
  const std::string root = tree.path() + "/";
  writeDated(root + "a.txt", "alpha\n");
  writeDated(root + "S/b.txt", "alpha\n");
  writeDated(root + "S/T/c1.txt", "alpha\n");
  writeDated(root + "S/T/c2.txt", "alpha\n");
  // Whether c1.txt or c2.txt comes first is up to the file system, so the expected name is asked
  // for instead of assumed.
  const std::string first = firstFileListed(root + "S/T");
  Searching searching;

  const struct {
    const char* name;
    bool stopBeforeTheWalk;
    std::string body;
    int searched, found;
  } rows[] = {
      {"the first file is finished, no other begins", false, separator + fileLine("@S/T/" + first) + "alpha\n", 1, 1},
      {"a stop seen before the first entry", true, "", 0, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::size_t descriptorsBefore = openDescriptors();
    // Runs at the walk's directory calls. Sub-directories come first, so the first file scanned is
    // in S/T; the next directory call then sets the stop, and the other file there, S/b.txt and
    // a.txt stay unscanned.
    setDirectoryCallObserverForTest([] {
      if (filesSearched >= 1) stopRequested = 1;
    });
    SearchWindow& window = mainWindow();
    window.menuBar.uncheckItem(MI_KEEP_RESULTS);
    applyOptions({.path = root});
    stopRequested = row.stopBeforeTheWalk ? 1 : 0;
    runSearchJob(&window);
    setDirectoryCallObserverForTest({});
    EXPECT_EQ(window.display.text().str(), withRoot(header("@") + row.body + footer(row.searched, row.found), root));
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
  }
  // The flag is global; left set by the second row, it could stop a later test's search.
  stopRequested = 0;
}

// A directory of the given path length under root (three levels, names of at most 255 characters).
std::string directoryOfLength(const std::string& root, std::size_t length) {
  const std::string first(200, 'a');
  const std::string second(200, 'b');
  // What the two fixed names and their slashes leave over. With a root of 20 characters and a
  // length of 507 that is 507 - 20 - 201 - 201 = 85. The length must exceed root.size() + 402,
  // otherwise the unsigned subtraction wraps.
  const std::size_t rest = length - root.size() - first.size() - 1 - second.size() - 1;
  return root + first + "/" + second + "/" + std::string(rest, 'c');
}

TEST(DirectoryWalk, PathsThatWouldNotFitTheirBufferAreLeftOutWithALine) {
  const struct {
    const char* name;
    // Two limits are met from both sides. A directory may have 507 characters; with "/abc" the
    // path has 511 and fits, with "/abcd" it has 512 and does not. The mask "abc*" makes the
    // search specification 507 + 1 + 4 = 512, so the file abc is not found although it matches.
    std::size_t directoryLength;
    const char* fileName;
    const char* mask;
    std::string body;  // "#" stands for the directory
    int found;
  } rows[] = {
      {"a directory of 507 characters and a file path of 511 fit", 507, "abc", "*",
       "2024/03/15  09:00:00  6           #/abc\n", 1},
      {"a directory of 508 characters is not entered", 508, "abc", "*",
       "\nPath longer than 507 characters, directory not searched: #\n", 0},
      {"a file path of 512 characters is not scanned", 507, "abcd", "*",
       "\nPath longer than 511 characters, file not searched: #/abcd\n", 0},
      {"a file search specification of 512 characters is not made", 507, "abc", "abc*",
       "\nPath longer than 511 characters, files not searched: #/abc*\n", 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir tree;
    const std::string root = tree.path() + "/";
    const std::string directory = directoryOfLength(root, row.directoryLength);
    writeDated(directory + "/" + row.fileName, "alpha\n");
    Searching searching;
    std::string body = row.body;
    if (const std::size_t at = body.find('#'); at != std::string::npos) body.replace(at, 1, directory);
    const std::string expected =
        "\nSearching in \"@\"\nUsing file mask \"" + std::string(row.mask) + "\"\n\n" + body + footer(row.found, row.found);
    EXPECT_EQ(search({.path = root, .mask = row.mask, .whereFlag = 1}), withRoot(expected, root));
  }
}

// On the worker thread: one level of recursion per directory, down to the deepest path that fits.
TEST(DirectoryWalk, HoldsTheDeepestTreeWhosePathsFit) {
  TempDir tree;
  const std::string root = tree.path();
  // Rounded down, so with a limit of 507 the deepest path has 507 or 506 characters and one more
  // level is too long either way. A root of 17 gives 490 / 2 = 245 levels and 507 characters; a
  // root of 18 gives 244 levels and 506.
  const std::size_t deepestLevel = (maxWalkPathLength - root.size()) / 2;  // each level adds "/d"
  std::string deepest = root;
  for (std::size_t level = 0; level < deepestLevel; ++level) deepest += "/d";
  const std::string tooDeep = deepest + "/d";
  writeDated(deepest + "/f", "alpha\n");
  // A file further down shows that the descent ends at the first path that is too long: one line
  // is written for tooDeep and none for the directories under it.
  writeDated(tooDeep + "/d/d/f", "alpha\n");
  Searching searching;
  SearchWindow& window = mainWindow();
  window.menuBar.uncheckItem(MI_KEEP_RESULTS);
  applyOptions({.path = root + "/", .whereFlag = 1});
  ASSERT_TRUE(runJob(window));
  EXPECT_EQ(window.display.text().str(),
            filesOnlyHeader(root + "/") + "\nPath longer than 507 characters, directory not searched: " + tooDeep +
                "\n" + fileLine(deepest + "/f") + footer(1, 1));
}

TEST(DirectoryWalk, ErrorNameLines) {
  const struct {
    std::uint16_t code;
    // The exact bytes of the report file. A code without a name here, such as 0 or 5, is printed
    // as a number; the blank before some of the colons is part of the text.
    const char* text;
  } rows[] = {
      {2, "\r\nERROR_FILE_NOT_FOUND:\r\n"},
      {3, "\r\nERROR_PATH_NOT_FOUND:\r\n"},
      {6, "\r\nERROR_INVALID_HANDLE:\r\n"},
      {18, "\r\nERROR_NO_MORE_FILES:\r\n"},
      {26, "\r\nERROR_NOT_DOS_DISK :\r\n"},
      {87, "\r\nERROR_INVALID_PARAMETER :\r\n"},
      {108, "\r\nERROR_DRIVE_LOCKED :\r\n"},
      {111, "\r\nERROR_BUFFER_OVERFLOW :\r\n"},
      {113, "\r\nERROR_NO_MORE_SEARCH_HANDLES :\r\n"},
      {206, "\r\nERROR_FILENAME_EXCED_RANGE :\r\n"},
      {208, "\r\nERROR_META_EXPANSION_TOO_LONG :\r\n"},
      {254, "\r\nERROR_INVALID_EA_NAME :\r\n"},
      {255, "\r\nERROR_EA_LIST_INCONSISTENT :\r\n"},
      {275, "\r\nERROR_EAS_DIDNT_FIT :\r\n"},
      {0, "\r\n Unknown error 0 :\r\n"},
      {5, "\r\n Unknown error 5 :\r\n"},
      {65535, "\r\n Unknown error 65535 :\r\n"},
  };
  TempDir scratch;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.code);
    reportFile = textOpen((scratch / "report").c_str(), "w");
    ASSERT_NE(reportFile, nullptr);
    reportDosError(row.code);
    textClose(reportFile);
    reportFile = nullptr;
    EXPECT_EQ(readFile(scratch / "report"), row.text);
  }
}

TEST(ActivityIndicator, EveryFortiethTickAlternatesTheIcon) {
  SearchWindow& window = mainWindow();
  // An icon the toggle does not show itself, so that the row for tick 39 can tell no change from a
  // first toggle.
  setFrameIcon(window, ICON_OTHER);
  tickCount = 0;
  tickState = 0;
  const struct {
    int tick;
    // Toggles come at ticks 40, 80 and 120. From state 0 the first shows ICON_MAIN and the second
    // ICON_ACTIVE; the rows at 39, 79 and 119 check the tick just before.
    unsigned long icon;
  } rows[] = {{39, ICON_OTHER}, {40, ICON_MAIN}, {79, ICON_MAIN}, {80, ICON_ACTIVE}, {119, ICON_ACTIVE}, {120, ICON_MAIN}};
  int ticks = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.tick);
    while (ticks < row.tick) {
      tickActivityIcon(&window);
      ++ticks;
    }
    EXPECT_EQ(window.iconId(), row.icon);
  }
  setFrameIcon(window, ICON_MAIN);
}

// The search must not wait for the window to show its icon; a change not shown yet gives way to the next.
TEST(ActivityIndicator, AWorkersIconChangeIsPostedNotWaitedFor) {
  SearchWindow& window = mainWindow();
  setFrameIcon(window, ICON_MAIN);
  std::promise<void> changed;
  std::thread worker([&] {
    setFrameIcon(window, ICON_ACTIVE);
    setFrameIcon(window, ICON_OTHER);
    setFrameIcon(window, ICON_ACTIVE);
    changed.set_value();
  });
  // This thread handles no event meanwhile: a worker waiting for it would not get on.
  const bool returned = changed.get_future().wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  // Events are handled even if the worker did not come back in time, so that one stuck on this
  // thread gets its chance to finish before join().
  pumpEventsFor(std::chrono::milliseconds(50));
  worker.join();
  EXPECT_TRUE(returned);
  EXPECT_EQ(window.iconId(), ICON_ACTIVE);
  // A change made on the window's own thread replaces one still pending.
  std::thread([&] { setFrameIcon(window, ICON_OTHER); }).join();
  // ICON_OTHER was posted by the finished thread and has not been shown yet. If this change did
  // not replace it, the events handled next would put it over ICON_MAIN.
  setFrameIcon(window, ICON_MAIN);
  pumpEventsFor(std::chrono::milliseconds(50));
  EXPECT_EQ(window.iconId(), ICON_MAIN);
}

TEST(ActivityIndicator, EveryDirectoryEnteredStartsTheToggleAnew) {
  SearchWindow& window = mainWindow();
  TempDir empty;
  TempDir scratch;
  applyOptions({.dirFlag = 0});
  // walkDirectory is called directly, without the job around it, so the mask, the path and the
  // report file are set up by hand.
  std::strcpy(maskBuffer, "*");
  std::strcpy(pathBuffer, empty.path().c_str());
  reportFile = textOpen((scratch / "report").c_str(), "w");
  tickCount = 0;
  tickState = 1;  // the next toggle would show icon 101
  walkDirectory(&window, pathBuffer);  // an empty directory: no tick of its own
  textClose(reportFile);
  reportFile = nullptr;
  // With the state back at 0 the fortieth tick shows ICON_MAIN; had the 1 set above survived, it
  // would be ICON_ACTIVE.
  for (int tick = 0; tick < 40; ++tick) tickActivityIcon(&window);
  EXPECT_EQ(window.iconId(), ICON_MAIN);
}

}  // namespace
