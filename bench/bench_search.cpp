// Whole searches beside grep and ripgrep on one thread (rg -j1 -uuu: every file, as the search reads
// them), in one run with a warm cache. Each case runs as the real job on its worker thread with the
// report shown in the main window, the event loop running while it waits, and beside it grep and rg
// with the same pattern writing into a pipe that this program reads to its end. Also
// printed: the engine's part alone (the walk and scan writing the report file, no display). Then the
// time to put a 20 MB report into the display. The generated tree (20,000 files, 200 MB, a few
// matching lines per file) is made once and reused.
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app/SearchWindow.h"
#include "bench/timing.h"
#include "app/programState.h"
#include "engine/SearchJob.h"
#include "engine/directoryWalk.h"
#include "engine/fileScanner.h"
#include "engine/pattern.h"
#include "engine/searchDriver.h"
#include "platform/IApplication.h"
#include "platform/IThread.h"
#include "platform/textfile.h"
#include "res/amle.h"

namespace fs = std::filesystem;

namespace {

constexpr int directoryCount = 200;
constexpr int filesPerDirectory = 100;
constexpr int linesPerFile = 125;  // about 80 characters each: 10 KB a file
constexpr int matchesPerFile = 3;
constexpr const char* literal = "veldsparNeedle42";

const char* const words[] = {"alpha", "beta",   "gamma", "delta",  "return", "value", "index", "buffer",
                             "const", "static", "void",  "struct", "error",  "line",  "file",  "search"};

std::string randomLine(std::mt19937& rng, bool withLiteral) {
  std::string line;
  std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(words)) - 1);
  while (line.size() < 76) {
    line += words[pick(rng)];
    line += ' ';
  }
  if (withLiteral) line.insert(line.size() / 2, literal);
  line += '\n';
  return line;
}

void generateTree(const fs::path& root) {
  if (fs::exists(root / ".complete")) return;
  std::printf("generating %d files under %s ...\n", directoryCount * filesPerDirectory, root.c_str());
  fs::remove_all(root);
  std::mt19937 rng(20240315);
  for (int d = 0; d < directoryCount; ++d) {
    const fs::path directory = root / ("group" + std::to_string(d / 20)) / ("dir" + std::to_string(d));
    fs::create_directories(directory);
    for (int f = 0; f < filesPerDirectory; ++f) {
      std::ofstream out(directory / ("file" + std::to_string(f) + ".txt"), std::ios::binary);
      for (int l = 0; l < linesPerFile; ++l) out << randomLine(rng, l % (linesPerFile / matchesPerFile) == 7);
    }
  }
  std::ofstream(root / ".complete") << "done\n";
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Case {
  const char* name;
  fs::path root;
  const char* mask;
  std::string pattern;
  int caseFlag;
  const char* grepOptions;
  const char* rgOptions;
};

// A command writing into a pipe that is read to its end; returns the seconds and sets the bytes it
// wrote.
double timeCommand(const std::string& command, std::size_t* bytes) {
  static char buffer[1 << 16];
  const auto start = std::chrono::steady_clock::now();
  FILE* pipe = popen(command.c_str(), "r");
  *bytes = 0;
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) *bytes += got;
  pclose(pipe);
  return secondsSince(start);
}

double timeGrep(const Case& c, std::size_t* bytes) {
  return timeCommand(std::string("grep ") + c.grepOptions + " -- '" + c.pattern + "' '" + c.root.string() + "'",
                     bytes);
}

double timeRipgrep(const Case& c, std::size_t* bytes) {
  return timeCommand(std::string("rg -j1 -uuu ") + c.rgOptions + " -- '" + c.pattern + "' '" + c.root.string() + "'",
                     bytes);
}

void applyCase(const Case& c) {
  dir_text = c.root.string() + "/";
  file_mask = c.mask;
  search_text = c.pattern;
  caseFlag = c.caseFlag;
  absFlag = 1;
  lineFlag = 1;
  dirFlag = 1;
  notFlag = nameFlag = whereFlag = exeFlag = lessFlag = moreFlag = 0;
  stopRequested = 0;
}

// Calls lookAtEnd after every call that another thread posts to the application object.
class EndWatch : public QObject {
 public:
  explicit EndWatch(std::function<void()> lookAtEnd) : lookAtEnd_(std::move(lookAtEnd)) {
    QCoreApplication::instance()->installEventFilter(this);
  }
  ~EndWatch() override { QCoreApplication::instance()->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::MetaCall) {
      QTimer::singleShot(0, this, lookAtEnd_);  // runs once the call is done
    }
    return false;
  }

 private:
  std::function<void()> lookAtEnd_;
};

// The search as the user starts it: the job on its worker thread, the window showing the report.
double timeJob(SearchWindow& window, const Case& c) {
  applyCase(c);
  window.menuBar.uncheckItem(MI_KEEP_RESULTS);
  const auto start = std::chrono::steady_clock::now();
  takeMenusForJob(&window);
  window.menuBar.enableItem(MI_STOP, true);
  searchRunning = 1;
  startSearchThread(&window);
  // The event loop waits for events as the program's own does. The job ends when its last call
  // into the window, which takes Stop away, is done: each of its calls comes as a posted call, and
  // right after each the menus are looked at, so no polling interval adds to the time.
  QEventLoop loop;
  double seconds = 0;
  const auto lookAtEnd = [&] {
    if (seconds == 0 && window.menuBar.isItemEnabled(MI_START) && !window.menuBar.isItemEnabled(MI_STOP)) {
      seconds = secondsSince(start);
      loop.quit();
    }
  };
  EndWatch watch(lookAtEnd);
  QTimer fallback;  // should a call come some other way
  QObject::connect(&fallback, &QTimer::timeout, lookAtEnd);
  fallback.start(50);
  loop.exec();
  // The worker thread lets go of the job after that; the next run starts without it.
  while (IThread::runningCount() != 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  return seconds;
}

// The engine's part alone: walk and scan into a report file, on this thread.
double timeEngine(SearchWindow& window, const Case& c, const fs::path& report) {
  applyCase(c);
  const auto start = std::chrono::steady_clock::now();
  reportFile = textOpen(report.c_str(), "w");
  std::snprintf(patternBuffer, sizeof patternBuffer, "%s", c.pattern.c_str());
  std::snprintf(maskBuffer, sizeof maskBuffer, "%s", file_mask.c_str());
  std::snprintf(pathBuffer, sizeof pathBuffer, "%s", dir_text.c_str());
  compilePattern(patternBuffer);
  filesSearched = filesFound = 0;
  tickCount = 0;
  walkDirectory(&window, pathBuffer);
  textClose(reportFile);
  reportFile = nullptr;
  return secondsSince(start);
}

void runCase(SearchWindow& window, const Case& c, const fs::path& scratch, int repeats) {
  std::size_t grepBytes = 0;
  std::size_t rgBytes = 0;
  timeGrep(c, &grepBytes);  // the page cache holds the tree for all
  std::vector<double> job, engine, grep, rg;
  // The tools take turns, and each round begins with the next one, so none always follows the same
  // other or meets the machine at the same point of a round.
  const std::function<void()> runs[] = {
      [&] { job.push_back(timeJob(window, c)); },
      [&] { grep.push_back(timeGrep(c, &grepBytes)); },
      [&] { rg.push_back(timeRipgrep(c, &rgBytes)); },
      [&] { engine.push_back(timeEngine(window, c, scratch / "engine-report")); },
  };
  constexpr int toolCount = static_cast<int>(std::size(runs));
  for (int i = 0; i < repeats; ++i) {
    for (int t = 0; t < toolCount; ++t) runs[(i + t) % toolCount]();
  }
  const double reportBytes = static_cast<double>(fs::file_size(scratch / "engine-report"));
  std::remove((scratch / "engine-report").c_str());
  const double grepSeconds = median(grep);
  const double rgSeconds = median(rg);
  std::printf("%-34s job %7.3f s  engine %7.3f s  grep %7.3f s  rg -j1 %7.3f s"
              "  job/rg %5.2f  engine/rg %5.2f  job/grep %5.2f"
              "  (%lu lines shown, report %.1f MB, grep %.1f MB, rg %.1f MB)\n",
              c.name, median(job), median(engine), grepSeconds, rgSeconds, median(job) / rgSeconds,
              median(engine) / rgSeconds, median(job) / grepSeconds, window.display.numberOfLines(),
              reportBytes / 1e6, grepBytes / 1e6, rgBytes / 1e6);
  std::fflush(stdout);
  window.display.removeAll();
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("HELP", (fs::path(__FILE__).parent_path().parent_path() / "res").c_str(), 0);
  IApplication::current();
  SearchWindow window(WND_MAIN);
  // Repeats per case (median shown); a case name as an argument runs that case alone.
  const int repeats = std::getenv("BENCH_REPEATS") ? std::atoi(std::getenv("BENCH_REPEATS")) : 3;
  const char* only = argc > 1 ? argv[1] : nullptr;

  const fs::path root = fs::temp_directory_path() / "veldspar-bench-tree";
  generateTree(root);
  const fs::path scratch = fs::temp_directory_path() / ("veldspar-bench-" + std::to_string(getpid()));
  fs::create_directories(scratch);
  fs::current_path(scratch);

  const Case cases[] = {
      {"few-hits-tree literal", root, "*", literal, 1, "-rn -F", "-n -F"},
      {"few-hits-usr-include *.h size_t", "/usr/include", "*.h", "size_t", 1, "-rn -F --include='*.h'",
       "-n -F -g '*.h'"},
      {"few-hits-tree case-insensitive", root, "*", "VeldsparNEEDLE42", 0, "-rni -F", "-n -i -F"},
      {"dense-tree \"e\"", root, "*", "e", 1, "-rn", "-n"},
  };
  for (const Case& c : cases) {
    if (only == nullptr || std::strstr(c.name, only) != nullptr) runCase(window, c, scratch, repeats);
  }

  if (only == nullptr) {
    // A report of 20 MB with CR LF line ends, as the search writes it.
    const fs::path report = scratch / "report20mb";
    {
      std::ofstream out(report, std::ios::binary);
      std::mt19937 rng(7);
      std::string line;
      for (std::size_t written = 0; written < 20u * 1024 * 1024; written += line.size()) {
        line = randomLine(rng, false);
        line.insert(line.size() - 1, "\r");
        out << line;
      }
    }
    window.display.removeAll();
    const auto start = std::chrono::steady_clock::now();
    window.display.importFromFile(report.c_str());
    std::printf("importFromFile of a 20 MB report: %.3f s (%lu lines)\n", secondsSince(start),
                window.display.numberOfLines());
  }

  fs::current_path(fs::temp_directory_path());
  fs::remove_all(scratch);
  // The window and the application object go with the process.
  std::fflush(stdout);
  _exit(0);
}
