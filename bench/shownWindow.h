// The program's main window as a bench starts it: offscreen unless told otherwise, shown, and given
// a moment to settle before anything is timed.
#pragma once

#include <chrono>
#include <cstdlib>

#include "platform/IApplication.h"
#include "support/searchRun.h"
#include "support/wait.h"

inline SearchWindow& shownMainWindow() {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  IApplication::current();
  SearchWindow& window = mainWindow();
  window.show();
  pumpEventsFor(std::chrono::milliseconds(100));
  return window;
}
