// The display under big reports, as the real job with its window shown: the longest stall of the
// event loop during a dense search and its import, Load File of a 200 MB results file (three in a
// row) and the clearing at the next search; peak memory against the report's size; Stop with a 358
// MB partial report until the window shows it (three times); one 1 MB line with Word Wrap on, searched and loaded. The
// display's share of the dense search is its time less that of the same walk writing the report alone.
#include <unistd.h>

#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "memory.h"
#include "shownWindow.h"
#include "platform/qt/native.h"
#include "support/searchRun.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int fileCount = 2000;
constexpr int linesPerFile = 1400;  // every line holds an "e": a report of about 200 MB
constexpr int stopFileCount = 4000;  // a report of about 400 MB, stopped past 358 MB
constexpr std::uintmax_t stopReportBytes = 358u * 1000 * 1000;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The longest gap between the ticks of a 5 ms timer: how long the window did not answer.
class StallMeter {
 public:
  StallMeter() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const Clock::time_point now = Clock::now();
      longest_ = std::max(longest_, std::chrono::duration<double>(now - last_).count());
      last_ = now;
    });
  }
  void start() {
    longest_ = 0;
    last_ = Clock::now();
    timer_.start();
  }
  double stop() {
    timer_.stop();
    return std::max(longest_, secondsSince(last_));
  }

 private:
  QTimer timer_;
  Clock::time_point last_;
  double longest_ = 0;
};

void generateDenseTree(const fs::path& root, int files) {
  if (fs::exists(root / ".complete")) return;
  std::printf("generating %d files under %s ...\n", files, root.c_str());
  fs::remove_all(root);
  for (int f = 0; f < files; ++f) {
    const fs::path dir = root / ("dir" + std::to_string(f / 100));
    fs::create_directories(dir);
    std::ofstream out(dir / ("file" + std::to_string(f) + ".txt"), std::ios::binary);
    for (int l = 0; l < linesPerFile; ++l) {
      out << "the line " << l << " of file " << f << " holds some words to be searched for here\n";
    }
  }
  std::ofstream(root / ".complete") << "done\n";
}

SearchOptions denseSearch(const fs::path& root) {
  SearchOptions o;
  o.path = root.string() + "/";
  o.pattern = "e";
  o.lineFlag = 1;
  return o;
}

// The same walk writing the same report, with no display: what the search costs without it.
double walkAlone(const SearchOptions& options) {
  applyOptions(options);
  const Clock::time_point start = Clock::now();
  reportFile = textOpen("walk-alone", "w");
  std::strcpy(patternBuffer, options.pattern.c_str());
  std::strcpy(maskBuffer, options.mask.c_str());
  std::strcpy(pathBuffer, options.path.c_str());
  compilePattern(patternBuffer);
  tickCount = filesSearched = filesFound = 0;
  walkDirectory(&mainWindow(), pathBuffer);
  textClose(reportFile);
  reportFile = nullptr;
  const double seconds = secondsSince(start);
  fs::remove("walk-alone");
  return seconds;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Run {
  double seconds;
  double longestStall;
};

// A search as the starters run it, with the event loop measured until the job has ended.
Run searchJob(SearchWindow& window, const SearchOptions& options) {
  applyOptions(options);
  StallMeter meter;
  meter.start();
  const Clock::time_point start = Clock::now();
  runJob(window, std::chrono::minutes(10));
  const double seconds = secondsSince(start);
  return {seconds, meter.stop()};
}

// A step run from the event loop, as a command of the window runs, with the loop measured.
Run fromEventLoop(const std::function<void()>& step) {
  bool done = false;
  StallMeter meter;
  meter.start();
  const Clock::time_point start = Clock::now();
  QTimer::singleShot(0, [&] {
    step();
    done = true;
  });
  waitUntil([&] { return done; }, std::chrono::minutes(10));
  const double seconds = secondsSince(start);
  pumpEventsFor(std::chrono::milliseconds(50));  // the repaint
  return {seconds, meter.stop()};
}

// Load File once the dialog has given the name.
Run loadFile(SearchWindow& window, const std::string& name) {
  return fromEventLoop([&] { window.loadResultsFile(name.c_str()); });
}

void showRepaint(SearchWindow& window, const char* what) {
  const Clock::time_point start = Clock::now();
  window.display.native()->widget->repaint();
  std::printf("  %s: repaint %.3f s\n", what, secondsSince(start));
}

}  // namespace

int main() {
  SearchWindow& window = shownMainWindow();

  const fs::path root = fs::temp_directory_path() / "veldspar-bench-dense-1400";
  generateDenseTree(root, fileCount);
  const fs::path stopRoot = fs::temp_directory_path() / "veldspar-bench-dense-1400-4000";
  generateDenseTree(stopRoot, stopFileCount);
  const fs::path scratch = fs::temp_directory_path() / ("veldspar-bench-display-" + std::to_string(getpid()));
  fs::create_directories(scratch / "small");
  writeFile((scratch / "small/one.txt").string(), "e\n");
  fs::current_path(scratch);
  const SearchOptions dense = denseSearch(root);
  walkAlone(dense);  // the tree in the page cache

  // Dense search and its import.
  const double alone = walkAlone(dense);
  const long before = statusKb("VmRSS:");
  resetPeak();
  const Run search = searchJob(window, dense);
  const double peak = static_cast<double>(statusKb("VmHWM:") - before) * 1024;
  const std::string results = (scratch / "results.vsk").string();
  unsigned long reportBytes = 0;
  const Run saving =
      fromEventLoop([&] { reportBytes = window.display.exportToFile(results.c_str(), IMultiLineEdit::cfText); });
  std::printf("dense search: %.2f s (walk alone %.2f s, display's share %.2f s), %lu lines, %.0f MB\n",
              search.seconds, alone, search.seconds - alone, window.display.numberOfLines(), reportBytes / 1e6);
  std::printf("  longest stall during the search and its import: %.3f s\n", search.longestStall);
  std::printf("  peak memory growth: %.0f MB = %.2f x the report\n", peak / 1e6, peak / reportBytes);
  std::printf("  Save As of the report: %.3f s, longest stall %.3f s\n", saving.seconds, saving.longestStall);

  // Clearing the huge report at the next search.
  SearchOptions small;
  small.path = (scratch / "small").string() + "/";
  small.pattern = "e";
  const Run clearing = searchJob(window, small);
  std::printf("next search, clearing the report: %.3f s, longest stall %.3f s\n", clearing.seconds,
              clearing.longestStall);

  // Load File of the results file, three times, each replacing the text before it as a user's loads
  // do. The text before the last stays for Undo, so the second load has no memory of a text gone to
  // take over and needs fresh pages.
  {
    std::vector<double> seconds;
    double longestStall = 0;
    double loadPeak = 0;
    for (int i = 0; i < 3; ++i) {
      resetPeak();
      const long beforeLoad = statusKb("VmRSS:");
      const Run load = loadFile(window, results);
      loadPeak = std::max(loadPeak, static_cast<double>(statusKb("VmHWM:") - beforeLoad) * 1024);
      seconds.push_back(load.seconds);
      longestStall = std::max(longestStall, load.longestStall);
    }
    std::printf("Load File of %.0f MB: %.2f s (median; the three %.2f, %.2f, %.2f s), longest stall %.3f s, peak "
                "memory growth %.2f x the file\n",
                reportBytes / 1e6, median(seconds), seconds[0], seconds[1], seconds[2], longestStall,
                loadPeak / reportBytes);
  }

  // "Do not clear past results": the next dense report goes in at the top, ahead of the loaded one.
  window.menuBar.checkItem(MI_KEEP_RESULTS, true);
  const Run kept = searchJob(window, dense);
  window.menuBar.uncheckItem(MI_KEEP_RESULTS);
  std::printf("dense search into kept results of %.0f MB: %.2f s, longest stall %.3f s, %lu lines\n",
              reportBytes / 1e6, kept.seconds, kept.longestStall, window.display.numberOfLines());
  searchJob(window, small);

  // Stop with a big partial report, three times: the time from Stop until the job has ended and the
  // window has painted the report, and the window's longest stall in that time. The second, as the
  // second load, needs fresh pages.
  {
    const SearchOptions big = denseSearch(stopRoot);
    walkAlone(big);  // the tree in the page cache
    std::vector<double> seconds;
    double longestStall = 0;
    for (int i = 0; i < 3; ++i) {
      applyOptions(big);
      prepareStart(window);
      startSearchThread(&window);
      waitUntil([] { return exists("__tmp__") && fs::file_size("__tmp__") > stopReportBytes; },
                std::chrono::minutes(5));
      StallMeter meter;
      meter.start();
      const Clock::time_point stop = Clock::now();
      stopRequested = 1;
      waitUntil([&] { return window.menuBar.isItemEnabled(MI_START) && IThread::runningCount() == 0; },
                std::chrono::minutes(5));
      window.display.native()->widget->repaint();
      seconds.push_back(secondsSince(stop));
      longestStall = std::max(longestStall, meter.stop());
    }
    std::printf("Stop past %.0f MB of report: shown after %.3f s (median; the three %.3f, %.3f, %.3f s), longest "
                "stall %.3f s, %lu lines shown\n",
                stopReportBytes / 1e6, median(seconds), seconds[0], seconds[1], seconds[2], longestStall,
                window.display.numberOfLines());
  }
  searchJob(window, small);

  // One line of 1 MB with Word Wrap on, as at start-up: words, then one without a blank.
  window.display.enableWordWrap(true);
  std::string words;
  for (int i = 0; words.size() < 1000000; ++i) words += "word" + std::to_string(i) + " e ";
  for (const auto& [name, line] : {std::pair{"words", words}, std::pair{"no blank", std::string(1000000, 'e')}}) {
    fs::remove_all(scratch / "long");
    writeFile((scratch / "long/line.txt").string(), line + "\n");
    SearchOptions longLine = small;
    longLine.path = (scratch / "long").string() + "/";
    const Run longSearch = searchJob(window, longLine);
    std::printf("search of one 1 MB line (%s), wrap on: %.3f s, longest stall %.3f s\n", name, longSearch.seconds,
                longSearch.longestStall);
    showRepaint(window, "the line's report");
    writeFile((scratch / "line.vsk").string(), line + "\x1A");
    const Run longLoad = loadFile(window, (scratch / "line.vsk").string());
    std::printf("Load File of one 1 MB line (%s), wrap on: %.3f s, longest stall %.3f s\n", name, longLoad.seconds,
                longLoad.longestStall);
    showRepaint(window, "the loaded line");
  }

  fs::current_path(fs::temp_directory_path());
  fs::remove_all(scratch);
  std::fflush(stdout);
  _exit(0);  // the window and the application object go with the process
}
