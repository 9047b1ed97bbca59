// The display's costs that could grow with the text, as the real job fills the window's display: the
// memory that a scroll through a report of 2M lines adds, and the time of one typed key at about
// 1k, 99k and 2M lines, with word wrap off and on. Each key is timed with the repaint it causes.
#include <malloc.h>
#include <unistd.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "memory.h"
#include "shownWindow.h"
#include "platform/qt/native.h"
#include "support/searchRun.h"
#include "timing.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int keysTimed = 200;

// One file of the given number of lines, each matching the search.
fs::path generateTree(std::size_t lines) {
  const fs::path root = fs::temp_directory_path() / ("veldspar-bench-costs-" + std::to_string(lines));
  if (fs::exists(root / ".complete")) return root;
  fs::remove_all(root);
  fs::create_directories(root / "tree");
  std::ofstream out(root / "tree/lines.txt", std::ios::binary);
  for (std::size_t l = 0; l < lines; ++l) out << "the line " << l << " holds some words to be searched for here\n";
  out.close();
  std::ofstream(root / ".complete") << "done\n";
  return root;
}

void searchTree(SearchWindow& window, const fs::path& root) {
  SearchOptions o;
  o.path = (root / "tree").string() + "/";
  o.pattern = "e";
  o.lineFlag = 1;
  applyOptions(o);
  runJob(window, std::chrono::minutes(10));
}

QAbstractScrollArea* viewOf(SearchWindow& window) {
  return static_cast<QAbstractScrollArea*>(window.display.native()->widget);
}

// Page by page from the top to the bottom, each page painted.
double scrollThrough(QAbstractScrollArea* view) {
  QScrollBar* bar = view->verticalScrollBar();
  const Clock::time_point start = Clock::now();
  for (int value = 0; value <= bar->maximum(); value += std::max(1, bar->pageStep())) {
    bar->setValue(value);
    view->viewport()->repaint();
  }
  return secondsSince(start);
}

// The mean time of a typed key and its repaint, typed near the top of the text.
double typedKey(QAbstractScrollArea* view, SearchWindow& window) {
  window.display.setCursorPosition(10);
  view->viewport()->repaint();
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < keysTimed; ++i) {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
    QApplication::sendEvent(view, &key);
    view->viewport()->repaint();
  }
  return secondsSince(start) / keysTimed;
}

}  // namespace

int main() {
  SearchWindow& window = shownMainWindow();
  QAbstractScrollArea* view = viewOf(window);
  const fs::path scratch = fs::temp_directory_path() / ("veldspar-bench-costs-run-" + std::to_string(getpid()));
  fs::create_directories(scratch);
  fs::current_path(scratch);

  const fs::path big = generateTree(2000000);
  for (bool wrap : {false, true}) {
    window.display.enableWordWrap(wrap);
    searchTree(window, big);
    pumpEventsFor(std::chrono::milliseconds(50));
    malloc_trim(0);  // what an earlier run freed must not hide this one's growth
    const long before = statusKb("VmRSS:");
    resetPeak();
    const double seconds = scrollThrough(view);
    const long after = statusKb("VmRSS:");
    const long peak = statusKb("VmHWM:");
    std::printf("scroll through %lu lines, wrap %s: %.1f s; VmRSS grew %.1f MB, VmHWM %.1f MB above the start\n",
                window.display.numberOfLines(), wrap ? "on" : "off", seconds, (after - before) / 1024.0,
                (peak - before) / 1024.0);
  }

  for (bool wrap : {false, true}) {
    window.display.enableWordWrap(wrap);
    double first = 0;
    for (std::size_t lines : {std::size_t{1000}, std::size_t{99000}, std::size_t{2000000}}) {
      searchTree(window, generateTree(lines));
      pumpEventsFor(std::chrono::milliseconds(50));
      const double key = typedKey(view, window);
      if (first == 0) first = key;
      std::printf("typed key at %lu lines, wrap %s: %.3f ms (%.1f x the key at 1k lines)\n",
                  window.display.numberOfLines(), wrap ? "on" : "off", key * 1e3, key / first);
    }
  }

  fs::current_path(fs::temp_directory_path());
  fs::remove_all(scratch);
  std::fflush(stdout);
  _exit(0);  // the window and the application object go with the process
}
