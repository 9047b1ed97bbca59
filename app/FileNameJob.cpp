#include "app/FileNameJob.h"

#include <exception>

#include "app/SearchWindow.h"
#include "app/fileAccess.h"
#include "engine/SearchJob.h"
#include "engine/searchDriver.h"
#include "platform/IApplication.h"
#include "platform/IMenuBar.h"
#include "platform/reportFile.h"
#include "platform/textfile.h"
#include "res/amle.h"

namespace {

// This platform's form of a path with a drive: an absolute path.
bool isKeptWord(const IString& word) { return !word.isEmpty() && word.at(0) == '/' && fileAccess(word) != 0; }

}  // namespace

void FileNameJob::run() { runFileNameJob(window); }

void startFileNameThread(SearchWindow* window) {
  try {
    // The temporary reference goes at the end of the statement: the thread holds the only one.
    IThread thread(IReference<IThreadFn>(new FileNameJob(window)));
    if (isMenuItemChecked(window->menuBar, MI_IDLE)) thread.setPriority(IApplication::idleTime, 0);
  } catch (const std::exception&) {
    // No job, no thread (IException, or no memory for the job): the collection never began.
    restoreMenusOfNoJob(window);
  }
}

void runFileNameJob(SearchWindow* window) {
  holdDisplayRefresh(window->display);
  collectFileNames(window);
  releaseDisplayRefresh(window->display, true);
  restoreMenusOfNoJob(window);
}

void collectFileNames(SearchWindow* window) {
  IMultiLineEdit& display = window->display;
  setDisplayCursorLine(display, 0);
  const unsigned long lines = display.numberOfLines();
  if (lines < 5) return;

  reportFile = createReportFile(reportFileName);
  if (reportFile == nullptr) return;
  textPuts(reportFile, "\n\n");
  for (unsigned long i = 1; i < lines; ++i) {
    setDisplayCursorLine(display, i);
    const IString text = display.text(display.cursorLinePosition());
    const unsigned words = text.numWords();
    for (unsigned w = 1; w <= words; ++w) {
      const IString word = text.word(w);
      if (isKeptWord(word)) textPrintf(reportFile, "%s\n", word.c_str());
    }
  }
  textFlush(reportFile);
  textClose(reportFile);
  reportFile = nullptr;

  if (!isMenuItemChecked(window->menuBar, MI_KEEP_RESULTS)) clearDisplay(display);
  setDisplayCursor(display, 0);
  display.importFromFile(heldReportFileName(), IMultiLineEdit::cfText);
  releaseReportFile();
}
