// Running real searches in tests: the real main window, the settings of one search, a clock under the
// test's control, file times set by the test, and waiting for a search job.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/SearchWindow.h"
#include "app/programState.h"
#include "engine/SearchJob.h"
#include "engine/directoryWalk.h"
#include "engine/fileScanner.h"
#include "engine/pattern.h"
#include "engine/searchDriver.h"
#include "platform/IThread.h"
#include "platform/dosfind.h"
#include "platform/clock.h"
#include "platform/textfile.h"
#include "res/amle.h"
#include "support/fixtures.h"
#include "support/wait.h"

// The main window of the whole test binary, built on first use and never destroyed (it must not
// outlive the application object).
inline SearchWindow& mainWindow() {
  static SearchWindow* window = [] {
    // The help file lives in the sources; without it the window would stop on a warning box.
    setenv("HELP", (sourceDir() + "/res").c_str(), 1);
    return new SearchWindow(WND_MAIN);
  }();
  return *window;
}

// The settings of one search; every option not named is off.
struct SearchOptions {
  std::string path{};
  std::string mask = "*";
  std::string pattern = "alpha";
  int caseFlag = 0;
  int lineFlag = 0;
  int absFlag = 0;
  int dirFlag = 1;
  int notFlag = 0;
  int nameFlag = 0;
  int lessFlag = 0;
  int moreFlag = 0;
  int exeFlag = 0;
  int whereFlag = 0;
  int daysOld = 0;
};

inline void applyOptions(const SearchOptions& o) {
  dir_text = o.path;
  file_mask = o.mask;
  search_text = o.pattern;
  caseFlag = o.caseFlag;
  lineFlag = o.lineFlag;
  absFlag = o.absFlag;
  dirFlag = o.dirFlag;
  notFlag = o.notFlag;
  nameFlag = o.nameFlag;
  lessFlag = o.lessFlag;
  moreFlag = o.moreFlag;
  exeFlag = o.exeFlag;
  whereFlag = o.whereFlag;
  daysOld = o.daysOld;
  idleFlag = 0;
  clearFlag = 0;
  stopRequested = 0;
}

// Replaces every "@" of text with root.
inline std::string withRoot(std::string text, const std::string& root) {
  for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + root.size())) {
    text.replace(at, 1, root);
  }
  return text;
}

// The local date and time, with the day of the year as the standard library counts it.
inline LocalTime localTimeAt(int year, int month, int day, int hour, int minute, int second) {
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = 12;
  parts.tm_isdst = -1;
  std::mktime(&parts);
  return LocalTime{year, parts.tm_yday, hour, minute, second};
}

// Sets a file's last-write time (local time), not following a link.
inline void setModified(const std::string& path, int year, int month, int day, int hour, int minute, int second) {
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  parts.tm_isdst = -1;
  const timespec times[2] = {{std::mktime(&parts), 0}, {std::mktime(&parts), 0}};
  utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// When the tests' searches run: 10:15:02 on 15 March 2024.
inline const LocalTime searchTime = localTimeAt(2024, 3, 15, 10, 15, 2);

// For its scope, every clock reading returns the next of times, and the last one for good.
class ScopedClock {
 public:
  explicit ScopedClock(std::vector<LocalTime> times) {
    auto state = std::make_shared<std::pair<std::vector<LocalTime>, std::size_t>>(std::move(times), 0);
    setClockSourceForTest([state] {
      auto& [list, next] = *state;
      return list[next < list.size() ? next++ : list.size() - 1];
    });
  }
  ~ScopedClock() { setClockSourceForTest({}); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;
};

// What the starters do before they start a search.
inline void prepareStart(SearchWindow& window) {
  stopRequested = 0;
  takeMenusForJob(&window);
  window.menuBar.enableItem(MI_STOP, true);
  searchRunning = 1;
}

// Pumps the event loop until the running job has given Start back and its thread has ended, for at
// most timeout. False when it did not end in time.
inline bool waitForJobEnd(SearchWindow& window, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
  return waitUntil([&] { return window.menuBar.isItemEnabled(MI_START) && IThread::runningCount() == 0; },
                   timeout);
}

// Starts a search job and waits for its end.
inline bool runJob(SearchWindow& window, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
  prepareStart(window);
  startSearchThread(&window);
  return waitForJobEnd(window, timeout);
}

inline bool menusOfNoSearch(SearchWindow& window) {
  return window.menuBar.isItemEnabled(MI_START) && window.menuBar.isItemEnabled(MI_CONFIGURE) &&
         window.menuBar.isItemEnabled(MI_FILE) && !window.menuBar.isItemEnabled(MI_STOP);
}

// The report's own lines: the separator ahead of a file's block, the header and the footer ("@" is
// the search path).
namespace reportText {

inline const std::string separator = "\n---------------------------\n";

inline std::string header(const std::string& pattern, const std::string& mask = "*", const std::string& extra = "") {
  return "\nSearching for \"" + pattern + "\"\nSearching in \"@\"\nUsing file mask \"" + mask + "\"\n" + extra + "\n";
}

inline std::string footer(int searched, int found, const char* times = "10:15:02 and took 00:00:00") {
  return "\nSearched " + std::to_string(searched) + " files and found " + std::to_string(found) +
         " files\nSearch started at " + times + "\n";
}

}  // namespace reportText

// For its scope, observer runs inside every DosFindNext (on the thread of the search).
class ScopedDirectoryObserver {
 public:
  explicit ScopedDirectoryObserver(std::function<void()> observer) {
    setDirectoryCallObserverForTest(std::move(observer));
  }
  ~ScopedDirectoryObserver() { setDirectoryCallObserverForTest({}); }
  ScopedDirectoryObserver(const ScopedDirectoryObserver&) = delete;
  ScopedDirectoryObserver& operator=(const ScopedDirectoryObserver&) = delete;
};

inline bool exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found;
}


// Runs the walk of options (path, mask and pattern short enough for their buffers) as the user
// nobody, with the report written to reportPath as it stands (CR LF line ends). Returns
// filesSearched * 10 + filesFound, or -1 when the step failed. The window is not touched: the walk
// ticks fewer than 40 times in the small trees this is for.
inline int walkAsNobody(const SearchOptions& options, const std::string& reportPath) {
  SearchWindow* window = &mainWindow();
  return runAsNobody([&] {
    applyOptions(options);
    reportFile = textOpen(reportPath.c_str(), "w");
    if (reportFile == nullptr) return 99;
    std::strcpy(patternBuffer, options.pattern.c_str());
    std::strcpy(maskBuffer, options.mask.c_str());
    std::strcpy(pathBuffer, options.path.c_str());
    if (options.whereFlag == 0 && compilePattern(patternBuffer) != CompileResult::ok) return 98;
    tickCount = 0;
    filesSearched = 0;
    filesFound = 0;
    walkDirectory(window, pathBuffer);
    textClose(reportFile);
    return static_cast<int>(filesSearched * 10 + filesFound);
  });
}
