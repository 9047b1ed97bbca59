// Printing on a worker thread of its own: the spooler may take up to its time limit, and the window
// must stay usable meanwhile.
#pragma once

#include "platform/IThread.h"

class SearchWindow;

class PrintJob : public IThreadFn {
 public:
  explicit PrintJob(SearchWindow* mainWindow) : window(mainWindow) {}
  void run() override;

  SearchWindow* window;
};

// On the user-interface thread, with the display holding text and the menus of a job and the file
// commands taken away: starts the printing on a new worker thread. When no thread can be had, gives
// them back at once and says that there was not enough memory to print.
void startPrintThread(SearchWindow* window);

// The whole work of the worker: the display's text to the printer, a box naming the print command
// when printing failed, then the file commands and the menus of no job running.
void runPrintJob(SearchWindow* window);
