// A search whose tree holds the current directory, as when the program searches the directory it was
// started in: one file of 20,000 lines, every line a match, line numbers on. The report file must stay
// the size of what that file gives, beside `grep -rn` of the same tree into a pipe in the same run.
// The search runs as the real job with its window in a child process, which is ended when the files
// of its directory grow past a limit (a report that reads itself would fill the disk).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/SearchWindow.h"
#include "app/programState.h"
#include "engine/SearchJob.h"
#include "platform/IApplication.h"
#include "platform/IThread.h"
#include "res/amle.h"

namespace fs = std::filesystem;

namespace {

constexpr int lineCount = 20000;
constexpr std::uintmax_t sizeLimit = 64u * 1024 * 1024;
constexpr double timeLimit = 60;
constexpr const char* sourceName = "lines.txt";

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The bytes of every file in dir but the searched one.
std::uintmax_t reportBytes(const fs::path& dir) {
  std::uintmax_t total = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.path().filename() == sourceName) continue;
    const std::uintmax_t size = entry.file_size(ec);
    if (!ec) total += size;
  }
  return total;
}

// The job in this process: the window, the starter's steps, the thread, and the wait for its end.
[[noreturn]] void runSearch() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("HELP", (fs::path(__FILE__).parent_path().parent_path() / "res").c_str(), 0);
  IApplication::current();
  SearchWindow window(WND_MAIN);
  dir_text = ".";
  file_mask = "*";
  search_text = "line";
  caseFlag = 1;
  lineFlag = 1;
  dirFlag = 1;
  window.menuBar.uncheckItem(MI_KEEP_RESULTS);
  stopRequested = 0;
  takeMenusForJob(&window);
  window.menuBar.enableItem(MI_STOP, true);
  searchRunning = 1;
  const auto start = std::chrono::steady_clock::now();
  startSearchThread(&window);
  while (!window.menuBar.isItemEnabled(MI_START) || IThread::runningCount() != 0) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  std::printf("search: %.3f s, %lu lines in the display\n", secondsSince(start), window.display.numberOfLines());
  std::fflush(stdout);
  _exit(0);
}

}  // namespace

int main() {
  const fs::path dir = fs::temp_directory_path() / ("veldspar-bench-report-" + std::to_string(getpid()));
  fs::create_directories(dir);
  fs::current_path(dir);
  {
    std::ofstream out(dir / sourceName, std::ios::binary);
    for (int i = 1; i <= lineCount; ++i) out << "line " << i << " of a file the search finds in its own directory\n";
  }

  // The peer: the same tree into a pipe.
  auto start = std::chrono::steady_clock::now();
  std::uintmax_t grepBytes = 0;
  if (FILE* pipe = popen("grep -rn line . | wc -c", "r")) {
    unsigned long long bytes = 0;
    if (std::fscanf(pipe, "%llu", &bytes) == 1) grepBytes = bytes;
    pclose(pipe);
  }
  const double grepSeconds = secondsSince(start);

  std::fflush(stdout);
  start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) runSearch();
  std::uintmax_t peak = 0;
  bool ended = false;
  int status = 0;
  while (!ended) {
    peak = std::max(peak, reportBytes(dir));
    if (peak > sizeLimit || secondsSince(start) > timeLimit) break;
    ended = waitpid(child, &status, WNOHANG) == child;
    if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const double searchSeconds = secondsSince(start);
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    std::printf("report file NOT bounded: %.1f MB after %.2f s (ended at the limit of %.0f MB or %.0f s)\n",
                static_cast<double>(peak) / 1e6, searchSeconds, static_cast<double>(sizeLimit) / 1e6, timeLimit);
  } else {
    std::printf("report file bounded: at most %.2f MB, search %.3f s\n", static_cast<double>(peak) / 1e6,
                searchSeconds);
  }
  std::printf("grep -rn into a pipe: %.2f MB in %.3f s; report / grep size ratio %.2f, time ratio %.2f\n",
              static_cast<double>(grepBytes) / 1e6, grepSeconds,
              grepBytes != 0 ? static_cast<double>(peak) / static_cast<double>(grepBytes) : 0.0,
              searchSeconds / grepSeconds);
  fs::current_path(fs::temp_directory_path());
  fs::remove_all(dir);
  return ended ? 0 : 1;
}
