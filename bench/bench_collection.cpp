// The file-name collection of a 100,000-line report, run as the real job with its window, timed
// beside grep pulling the slash words out of the same report into a pipe in the same run.
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/FileNameJob.h"
#include "app/SearchWindow.h"
#include "engine/SearchJob.h"
#include "bench/timing.h"
#include "platform/IApplication.h"
#include "platform/IThread.h"
#include "res/amle.h"

namespace fs = std::filesystem;

namespace {

constexpr int reportLines = 100000;
constexpr int fileCount = 1000;

// A search report with line numbers: a file line, then matched lines of code whose comments and
// operators give words of slashes, and words that name no file.
std::string makeReport(const fs::path& tree) {
  std::string report = "\nSearching in \"" + tree.string() + "/\"\nUsing file mask \"*\"\n\n";
  for (int i = 0; i < reportLines; ++i) {
    const std::string file = (tree / ("file" + std::to_string(i % fileCount) + ".c")).string();
    if (i % 10 == 0) {
      report += "2024/03/15  09:00:00  4096        " + file + "\n";
    } else {
      report += std::to_string(i) + ": x = a / b; // see " + file +
                " and /usr/include/none.h for the rules of // and /// in a, b, c /* d */\n";
    }
  }
  report += "\nSearched 1000 files and found 1000 files\n";
  return report;
}

double timeGrep(const fs::path& report) {
  const std::string command = "grep -o -E '/[^[:space:]]*' '" + report.string() + "' | cat > /dev/null";
  return timeShellCommand(command);
}

}  // namespace

int main() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("HELP", (fs::path(__FILE__).parent_path().parent_path() / "res").c_str(), 0);
  IApplication::current();
  SearchWindow window(WND_MAIN);

  const fs::path scratch = fs::temp_directory_path() / ("veldspar-bench-collect-" + std::to_string(getpid()));
  const fs::path tree = scratch / "tree";
  fs::create_directories(tree);
  for (int i = 0; i < fileCount; ++i) std::ofstream(tree / ("file" + std::to_string(i) + ".c")) << "x\n";
  fs::current_path(scratch);
  const std::string report = makeReport(tree);
  const fs::path reportFile = scratch / "report";
  std::ofstream(reportFile, std::ios::binary) << report;

  window.menuBar.uncheckItem(MI_KEEP_RESULTS);
  window.display.removeAll();
  window.display.addAsLast(report.c_str());
  timeGrep(reportFile);  // both then read from the page cache

  const auto start = std::chrono::steady_clock::now();
  takeMenusForJob(&window);
  startFileNameThread(&window);
  while (!window.menuBar.isItemEnabled(MI_FILE) || IThread::runningCount() > 0) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  const double collectSeconds = secondsSince(start);
  const double grepSeconds = timeGrep(reportFile);
  std::printf("collection of a %d-line report: %.3f s (%lu lines kept), grep -o into a pipe: %.3f s, ratio %.1f\n",
              reportLines, collectSeconds, window.display.numberOfLines(), grepSeconds, collectSeconds / grepSeconds);

  fs::current_path(fs::temp_directory_path());
  fs::remove_all(scratch);
  std::fflush(stdout);
  _exit(0);
}
