// The file-name collection: reduces the display to the existing absolute paths named in it, on a
// worker thread of its own, the twin of the search job.
#pragma once

#include "platform/IThread.h"

class SearchWindow;

// The thread function of one collection; the thread holds it by reference count and releases it
// after run() returns.
class FileNameJob : public IThreadFn {
 public:
  explicit FileNameJob(SearchWindow* mainWindow) : window(mainWindow) {}
  void run() override;

  SearchWindow* window;
};

// On the user-interface thread, after the caller has taken away Start, "~Configure Search" and
// "~File": starts the collection on a new worker thread. When no job or thread can be had, gives
// those menus back at once.
void startFileNameThread(SearchWindow* window);

// The whole work of the worker thread: the collection with the display's repainting held, a message
// box when nothing was found, the list could not be written or memory ran short, then the menus of
// no job running.
void runFileNameJob(SearchWindow* window);

enum class CollectionOutcome {
  replaced,      // the list is in the display
  unchanged,     // fewer than five lines, or no report file could be created
  nothingFound,  // no word names a file: the display keeps its text
  writeFailed,   // the list could not be written or read back: the display keeps its text
  noMemory,      // the text or the list did not fit in the memory left: the display keeps its text
};

// Lines 1 to n-1 of a display of n >= 5 lines: every word that begins with "/" and names an existing
// file that is no directory, in display order, each time it occurs, goes through "__tmp__" into the
// display after two empty lines, as one step of the display's undo; the display is emptied first
// unless "Do not clear past results" is checked. Only a list of at least one name, written and read
// back whole, changes the display.
CollectionOutcome collectFileNames(SearchWindow* window);
