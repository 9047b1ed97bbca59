// The report file under hostile conditions: the search's own report in the tree it searches, two
// programs in one directory, left-over and planted files under the report's name, a report that
// cannot be written whole, and the main window closed during a search.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/FileNameJob.h"
#include "platform/IHandler.h"
#include "platform/qt/native.h"
#include "platform/reportFile.h"
#include "support/fixtures.h"
#include "support/otherCopy.h"
#include "support/searchRun.h"

namespace {

using namespace reportText;
namespace fs = std::filesystem;

// The names in dir, sorted.
std::vector<std::string> namesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

const std::string aLine = "2024/03/15  09:00:00  21          @a.txt\n";

void writeA(const TempDir& dir) {
  writeFile(dir / "a.txt", "alpha 1\nbeta\nalpha 3\n");
  setModified(dir / "a.txt", 2024, 3, 15, 9, 0, 0);
}

struct OwnReportRow {
  const char* name;
  SearchOptions options;
  std::string expected;
};

// The current directory is in the tree: the report file, and a link to it, are never listed, read or
// counted, in any mode.
TEST(ReportFile, TheWalkPassesOverItsOwnReport) {
  TempDir scratch;
  ScopedCurrentDir cwd(scratch.path());
  ScopedClock clock({searchTime});
  writeA(scratch);
  fs::create_symlink("__tmp__", scratch / "mirror");
  SearchWindow& window = mainWindow();
  window.menuBar.uncheckItem(MI_KEEP_RESULTS);

  const std::string root = scratch.path() + "/";
  const OwnReportRow rows[] = {
      {"line numbers, the tree given as \".\"", {.path = ".", .lineFlag = 1},
       withRoot(header("alpha"), ".") + separator + withRoot(aLine, "./") + "1: alpha 1\n3: alpha 3\n" +
           footer(1, 1)},
      {"files only", {.path = root, .whereFlag = 1},
       withRoot("\nSearching in \"@\"\nUsing file mask \"*\"\n\n" + aLine, root) + footer(1, 1)},
      {"NOT with NAME", {.path = root, .notFlag = 1, .nameFlag = 1},
       withRoot(header("alpha") + aLine, root) + footer(1, 1)},
  };
  for (const OwnReportRow& row : rows) {
    SCOPED_TRACE(row.name);
    applyOptions(row.options);
    runSearchJob(&window);
    EXPECT_EQ(window.display.text().str(), row.expected);
    EXPECT_EQ(namesIn(scratch.path()), (std::vector<std::string>{"a.txt", "mirror"}));
  }
}

TEST(ReportFile, TwoProgramsInOneDirectoryEachShowTheirOwnWholeReport) {
  TempDir scratch;
  ScopedCurrentDir cwd(scratch.path());
  ScopedClock clock({searchTime});
  TempDir treeA;
  TempDir treeB;
  writeA(treeA);
  writeFile(treeB / "b.txt", "alpha b\n");
  setModified(treeB / "b.txt", 2024, 3, 15, 9, 0, 0);
  const std::string reportA = header("alpha") + separator + aLine + "alpha 1\nalpha 3\n" + footer(1, 1);
  const std::string reportB =
      header("alpha") + separator + "2024/03/15  09:00:00  8           @b.txt\nalpha b\n" + footer(1, 1);
  SearchWindow& window = mainWindow();
  window.menuBar.uncheckItem(MI_KEEP_RESULTS);

  // It stops at its first directory call, its report file created.
  OtherCopy other({.path = treeA.path() + "/"}, withRoot(reportA, treeA.path() + "/"), [] { return true; });
  ASSERT_TRUE(other.waitUntilInWalk());
  const std::vector<std::string> othersFiles = namesIn(scratch.path());
  ASSERT_EQ(othersFiles.size(), 1u);

  applyOptions({.path = treeB.path() + "/"});
  runSearchJob(&window);
  EXPECT_EQ(window.display.text().str(), withRoot(reportB, treeB.path() + "/"));
  EXPECT_EQ(namesIn(scratch.path()), othersFiles);  // the other program's report is left alone

  // The collection keeps to the same rule.
  window.display.removeAll();
  window.display.addAsLast(("x\n" + treeB.path() + "/b.txt\n\n\n\n").c_str());
  collectFileNames(&window);
  EXPECT_EQ(window.display.text().str(), "\n\n" + treeB.path() + "/b.txt\n");
  EXPECT_EQ(namesIn(scratch.path()), othersFiles);

  // Exit removes a report left over, never the report of a program that still runs.
  EXPECT_EQ(runInChild([&] {
              ICommandEvent exit(MI_EXIT, ICommandEvent::menu, &window);
              window.onCommand(exit);
              return 99;  // not reached when Exit works
            }),
            0);
  EXPECT_EQ(namesIn(scratch.path()), othersFiles);

  EXPECT_EQ(other.finish(), 0);
  EXPECT_EQ(namesIn(scratch.path()), std::vector<std::string>{});
}

// A process id that no process has: a child that has ended and been reaped.
pid_t goneProcessId() {
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  return gone;
}

struct LeftOverRow {
  const char* name;
  std::function<void(const TempDir&)> plant;  // puts a file under a report's name
  bool removed;                               // the search removes it; else it stays as it was
};

// A report left by a killed run is removed, under either name; anything else under the report's
// name is never written through and stays, and the search writes its report under its own name.
TEST(ReportFile, ALeftOverReportIsReplacedAndAPlantedFileIsNeverWritten) {
  TempDir tree;
  writeA(tree);
  ScopedClock clock({searchTime});
  SearchWindow& window = mainWindow();
  window.menuBar.uncheckItem(MI_KEEP_RESULTS);
  const std::string precious = "precious data\n";
  const std::string goneName = "__tmp__." + std::to_string(goneProcessId());
  const LeftOverRow rows[] = {
      {"a report left by a killed run", [&](const TempDir& d) { writeFile(d / "__tmp__", "old report"); }, true},
      {"a report left by a killed run beside a busy report",
       [&](const TempDir& d) { writeFile(d / goneName, "old report"); }, true},
      {"a hard link to a file the user cares about",
       [&](const TempDir& d) {
         writeFile(d / "kept", precious);
         fs::create_hard_link(d / "kept", d / "__tmp__");
       },
       false},
      {"a file of another user",
       [&](const TempDir& d) {
         writeFile(d / "kept", precious);
         fs::rename(d / "kept", d / "__tmp__");
         ASSERT_EQ(chown((d / "__tmp__").c_str(), 65534, 65534), 0);
       },
       false},
      {"a left-over of another user beside a busy report",
       [&](const TempDir& d) {
         writeFile(d / goneName, precious);
         ASSERT_EQ(chown((d / goneName).c_str(), 65534, 65534), 0);
       },
       false},
      {"a symbolic link",
       [&](const TempDir& d) {
         writeFile(d / "kept", precious);
         fs::create_symlink("kept", d / "__tmp__");
       },
       false},
      {"a directory", [&](const TempDir& d) { fs::create_directory(d / "__tmp__"); }, false},
  };
  for (const LeftOverRow& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir scratch;
    ScopedCurrentDir cwd(scratch.path());
    row.plant(scratch);
    const std::vector<std::string> before = namesIn(scratch.path());
    window.windowTitle.setViewText("");
    applyOptions({.path = tree.path() + "/"});
    runSearchJob(&window);
    EXPECT_EQ(window.display.text().str(),
              withRoot(header("alpha") + separator + aLine + "alpha 1\nalpha 3\n" + footer(1, 1), tree.path() + "/"));
    EXPECT_EQ(window.windowTitle.viewText().str(), "");
    if (row.removed) {
      EXPECT_EQ(namesIn(scratch.path()), std::vector<std::string>{});
    } else {
      EXPECT_EQ(namesIn(scratch.path()), before);
      for (const std::string& name : {std::string("kept"), goneName}) {
        if (fs::is_regular_file(scratch / name)) {
          EXPECT_EQ(readFile(scratch / name), precious);
        }
      }
    }
  }
  window.windowTitle.setViewText("");
}

// The report file is created new under its own name, never opened through what stands there: a link
// planted under the name the next search will take leads nowhere.
TEST(ReportFile, ALinkPlantedUnderTheReportsOwnNameIsNeverWrittenThrough) {
  TempDir tree;
  writeA(tree);
  TempDir scratch;
  ScopedCurrentDir cwd(scratch.path());
  writeFile(scratch / "kept", "precious");
  SearchWindow& window = mainWindow();
  const int result = runInChild([&] {
    alarm(60);
    const std::string own = "__tmp__." + std::to_string(getpid());
    fs::create_symlink("kept", scratch / own);
    applyOptions({.path = tree.path() + "/"});
    runSearchJob(&window);
    if (readFile(scratch / "kept") != "precious") return 1;
    return fs::is_symlink(scratch / own) ? 0 : 2;
  });
  EXPECT_EQ(result, 0);
}

// A report can quote files that other users may not read: its file is its user's alone, whatever the
// umask, under either name.
TEST(ReportFile, TheReportFileIsForItsUserAlone) {
  TempDir scratch;
  ScopedCurrentDir cwd(scratch.path());
  const mode_t previous = umask(0);
  for (const bool busy : {false, true}) {
    SCOPED_TRACE(busy ? "beside a directory under the shared name" : "under the shared name");
    if (busy) fs::create_directory(scratch / "__tmp__");
    TextFile* report = createReportFile("__tmp__");
    ASSERT_NE(report, nullptr);
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(scratch.path())) {
      if (!entry.is_regular_file()) continue;
      ++files;
      struct stat st;
      ASSERT_EQ(stat(entry.path().c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0600u) << entry.path();
    }
    EXPECT_EQ(files, 1u);
    textClose(report);
    releaseReportFile();
  }
  umask(previous);
}

// The report shown is the file the search wrote, even when its name has come to name another file.
TEST(ReportFile, TheReportShownIsTheFileWrittenNotWhatItsNameNamesLater) {
  TempDir tree;
  writeA(tree);
  TempDir scratch;
  ScopedCurrentDir cwd(scratch.path());
  ScopedClock clock({searchTime});
  SearchWindow& window = mainWindow();
  window.menuBar.uncheckItem(MI_KEEP_RESULTS);
  bool swapped = false;
  ScopedDirectoryObserver swap([&] {
    if (swapped) return;
    swapped = true;
    fs::rename(scratch / "__tmp__", scratch / "moved");
    writeFile(scratch / "__tmp__", "planted\r\nreport\r\n");
  });
  applyOptions({.path = tree.path() + "/"});
  runSearchJob(&window);
  ASSERT_TRUE(swapped);
  EXPECT_EQ(window.display.text().str(),
            withRoot(header("alpha") + separator + aLine + "alpha 1\nalpha 3\n" + footer(1, 1), tree.path() + "/"));
  EXPECT_EQ(readFile(scratch / "__tmp__"), "planted\r\nreport\r\n");
}

// The display's form of the bytes of a report file, as an import gives it: all bytes but the last,
// every CR LF and every lone CR a line end.
std::string asImported(std::string bytes) {
  if (!bytes.empty()) bytes.pop_back();
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r') {
      text += '\n';
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      text += bytes[i];
    }
  }
  return text;
}

std::string withCrLf(const std::string& text) {
  std::string bytes;
  for (char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  return bytes;
}

// Under a file-size limit the report cannot be written whole: the search ends, the display shows what
// was written and says why, the title says so, and no report file stays. The process lives on.
TEST(ReportFile, AReportThatCannotBeWrittenWholeIsNeverShownAsFinished) {
  TempDir tree;
  std::string lines;
  std::string reported;
  for (int i = 0; i < 5000; ++i) {
    lines += "alpha line " + std::to_string(i) + "\nbeta\n";
    reported += "alpha line " + std::to_string(i) + "\n";
  }
  writeFile(tree / "big.txt", lines);
  setModified(tree / "big.txt", 2024, 3, 15, 9, 0, 0);
  const std::string root = tree.path() + "/";
  std::string size = std::to_string(lines.size());
  size.resize(11, ' ');
  const std::string whole = withRoot(
      header("alpha") + separator + "2024/03/15  09:00:00  " + size + " @big.txt\n" + reported + footer(1, 1), root);
  ASSERT_GT(withCrLf(whole).size(), 70000u);
  SearchWindow& window = mainWindow();
  window.menuBar.uncheckItem(MI_KEEP_RESULTS);

  // 0: nothing can be written; 100: the header is cut at the last flush; 70000: the second of the
  // report's writes fails while the walk runs. The limit is the system's file-size limit, or the size
  // the display takes in, which a report never passes.
  const struct {
    rlim_t limit;
    bool displayLimit;
  } rows[] = {{0, false}, {100, false}, {70000, false}, {100, true}, {70000, true}};
  for (const auto& [limit, displayLimit] : rows) {
    SCOPED_TRACE(std::to_string(limit) + (displayLimit ? ", the display's limit" : ", the system's limit"));
    TempDir scratch;
    TempDir out;
    ScopedCurrentDir cwd(scratch.path());
    const int result = runInChild([&] {
      alarm(60);
      ScopedClock clock({searchTime});
      window.windowTitle.setViewText("");
      applyOptions({.path = root});
      const rlimit limited{limit, RLIM_INFINITY};
      if (displayLimit) {
        setReportSizeLimitForTest(limit);
      } else if (setrlimit(RLIMIT_FSIZE, &limited) != 0) {
        return 2;
      }
      runSearchJob(&window);
      const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
      if (setrlimit(RLIMIT_FSIZE, &unlimited) != 0) return 3;
      writeFile(out / "display", window.display.text().str());
      writeFile(out / "title", window.windowTitle.viewText().str());
      return menusOfNoSearch(window) && searchRunning == 0 ? 0 : 4;
    });
    ASSERT_EQ(result, 0);
    std::string shown = asImported(withCrLf(whole).substr(0, limit));
    if (!shown.empty() && shown.back() != '\n') shown += '\n';
    EXPECT_EQ(readFile(out / "display"), shown + "Report incomplete: File too large\n");
    EXPECT_EQ(readFile(out / "title"), " Report incomplete");
    EXPECT_EQ(namesIn(scratch.path()), std::vector<std::string>{});
  }
}

// Closing the main window ends the program even while a search runs; the report file goes with it.
TEST(ReportFile, ClosingTheMainWindowDuringASearchRemovesTheReportFile) {
  TempDir tree;
  writeA(tree);
  TempDir scratch;
  ScopedCurrentDir cwd(scratch.path());
  SearchWindow& window = mainWindow();
  const int result = runInChild([&] {
    alarm(60);
    applyOptions({.path = tree.path() + "/"});
    setDirectoryCallObserverForTest([] {
      for (;;) pause();  // the search never ends by itself
    });
    prepareStart(window);
    startSearchThread(&window);
    if (!waitUntil([&] { return !namesIn(scratch.path()).empty(); })) return 2;
    QTimer::singleShot(0, [&] { window.native()->widget->close(); });
    IApplication::current().run();
    endProcessIfJobRunning();
    return 1;  // not reached while the job runs
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(namesIn(scratch.path()), std::vector<std::string>{});
}

}  // namespace
