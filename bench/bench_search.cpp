// A whole search over a generated tree (about 20,000 files, 200 MB, a few matching lines per file),
// timed beside `grep -rn` with the same literal on the same tree in the same run; and the time to put
// a 20 MB report into the display. The tree is generated once and reused.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/SearchWindow.h"
#include "bench/timing.h"
#include "app/programState.h"
#include "engine/searchDriver.h"
#include "platform/IApplication.h"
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

double timeGrep(const fs::path& root) {
  const std::string command = std::string("grep -rn -F -- '") + literal + "' '" + root.string() + "' > /dev/null";
  return timeShellCommand(command);
}

}  // namespace

int main() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("HELP", (fs::path(__FILE__).parent_path().parent_path() / "res").c_str(), 0);
  IApplication::current();
  SearchWindow window(WND_MAIN);

  const fs::path root = fs::temp_directory_path() / "veldspar-bench-tree";
  generateTree(root);
  const fs::path scratch = fs::temp_directory_path() / ("veldspar-bench-" + std::to_string(getpid()));
  fs::create_directories(scratch);
  fs::current_path(scratch);

  timeGrep(root);  // both then read from the page cache

  dir_text = root.string() + "/";
  file_mask = "*";
  search_text = literal;
  caseFlag = 1;
  absFlag = 1;
  lineFlag = 1;
  dirFlag = 1;
  window.menuBar.uncheckItem(MI_KEEP_RESULTS);
  searchRunning = 1;
  auto start = std::chrono::steady_clock::now();
  performSearch(&window);
  const double searchSeconds = secondsSince(start);
  const double grepSeconds = timeGrep(root);
  std::printf("performSearch: %.3f s (%lu report lines), grep -rn: %.3f s, ratio %.2f\n", searchSeconds,
              window.display.numberOfLines(), grepSeconds, searchSeconds / grepSeconds);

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
  start = std::chrono::steady_clock::now();
  window.display.importFromFile(report.c_str());
  std::printf("importFromFile of a 20 MB report: %.3f s (%lu lines)\n", secondsSince(start),
              window.display.numberOfLines());

  fs::current_path(fs::temp_directory_path());
  fs::remove_all(scratch);
  // The window and the application object go with the process.
  std::fflush(stdout);
  _exit(0);
}
