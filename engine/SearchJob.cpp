#include "engine/SearchJob.h"

#include <exception>

#include "app/SearchWindow.h"
#include "app/programState.h"
#include "engine/searchDriver.h"
#include "platform/IApplication.h"
#include "platform/IMenuBar.h"
#include "platform/IThread.h"
#include "platform/ITitle.h"
#include "platform/reportFile.h"
#include "res/amle.h"

void SearchJob::run() { runSearchJob(window); }

void startSearchThread(SearchWindow* window) {
  try {
    // The temporary reference goes at the end of the statement: the thread holds the only one.
    IThread thread(IReference<IThreadFn>(new SearchJob(window)));
    // Set after the start, so the worker's first moments run at the priority it inherited.
    if (isMenuItemChecked(window->menuBar, MI_IDLE)) thread.setPriority(IApplication::idleTime, 0);
  } catch (const std::exception&) {
    // No job, no thread (IException, or no memory for the job): the search never began.
    restoreMenusOfNoJob(window);
    searchRunning = 0;
  }
}

void runSearchJob(SearchWindow* window) {
  // The clearing and the report are one undo step, whatever way the search ends: Undo right after it
  // gives back the text shown before it.
  window->display.beginUndoStep();
  if (!isMenuItemChecked(window->menuBar, MI_KEEP_RESULTS)) clearDisplay(window->display);
  performSearch(window);
  window->display.endUndoStep();
  setDisplayCursorLine(window->display, 0);
  if (!window->reportOpened) setTitleViewText(window->windowTitle, STR_OPEN_FAILED);
  restoreMenusOfNoJob(window);
}

void endProcessIfJobRunning() {
  if (IThread::runningCount() == 0) return;
  discardReportFiles(reportFileName);
  IApplication::current().exit(0);
}

void takeMenusForJob(SearchWindow* window) {
  disableMenuItem(window->menuBar, MI_START);
  disableMenuItem(window->menuBar, MI_CONFIGURE);
  disableMenuItem(window->menuBar, MI_FILE);
}

void restoreMenusOfNoJob(SearchWindow* window) {
  window->menuBar.enableItem(MI_START, true);
  window->menuBar.enableItem(MI_CONFIGURE, true);
  window->menuBar.enableItem(MI_FILE, true);
  disableMenuItem(window->menuBar, MI_STOP);
}
