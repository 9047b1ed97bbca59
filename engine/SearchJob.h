// The search job: one search on a worker thread of its own, so the main window stays responsive.
#pragma once

#include "platform/IThread.h"

class SearchWindow;

// The thread function of one search; the thread holds it by reference count and releases it after
// run() returns.
class SearchJob : public IThreadFn {
 public:
  explicit SearchJob(SearchWindow* mainWindow) : window(mainWindow) {}
  void run() override;

  SearchWindow* window;
};

// On the user-interface thread, after the starter has taken away Start, "~Configure Search" and
// "~File", given Stop and set searchRunning: starts the search on a new worker thread. When no
// thread can be had, gives the menus back and clears searchRunning at once.
void startSearchThread(SearchWindow* window);

// The whole work of the worker thread: the search, then the menus of no search running.
void runSearchJob(SearchWindow* window);

// After the message loop: a job still running would go on calling the window, so its report file is
// removed and the process ends before the window goes. Returns when no job runs.
void endProcessIfJobRunning();

// The menus a job takes away while it runs: Start, "~Configure Search" and "~File", in this order.
// Every starter of a job (the search, the file-name collection) calls it first.
void takeMenusForJob(SearchWindow* window);

// The menus of no job running: Start, "~Configure Search" and "~File" back, Stop away. Every worker
// job (the search, the file-name collection) ends with it.
void restoreMenusOfNoJob(SearchWindow* window);
