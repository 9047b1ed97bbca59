/*
 * Sounds the desktop's beep, whatever frequency and duration are given, and counts the calls
 * atomically, as they may come from several threads.
 */
#include "platform/beep.h"

#include <QApplication>
#include <atomic>

#include "platform/qt/uithread.h"

namespace {
std::atomic<unsigned long> beeps{0};
}

unsigned long DosBeep(unsigned long /*frequency*/, unsigned long /*duration*/) {
  ++beeps;
  ensureQtApplication();
  onUiThread([] { QApplication::beep(); });
  return 0;
}

unsigned long beepsForTest() { return beeps.load(); }
