#include "app/FileNameJob.h"

#include <exception>
#include <new>

#include "app/SearchWindow.h"
#include "app/fileAccess.h"
#include "engine/SearchJob.h"
#include "engine/searchDriver.h"
#include "platform/IApplication.h"
#include "platform/IMenuBar.h"
#include "platform/IMessageBox.h"
#include "platform/IResourceLibrary.h"
#include "platform/fileBytes.h"
#include "platform/reportFile.h"
#include "platform/textfile.h"
#include "res/amle.h"

namespace {

// This platform's form of a path with a drive: an absolute path.
// Directories are not kept: "/" and "//" of comments and operators name one.
bool isKeptWord(const IString& word) { return !word.isEmpty() && word.at(0) == '/' && namesExistingFile(word); }

CollectionOutcome collectInto(SearchWindow* window) {
  IMultiLineEdit& display = window->display;
  setDisplayCursorLine(display, 0);
  const unsigned long lines = display.numberOfLines();
  if (lines < 5) return CollectionOutcome::unchanged;

  reportFile = createReportFile(reportFileName);
  if (reportFile == nullptr) return CollectionOutcome::unchanged;
  // Every write counts: a full disk must not turn into an emptied display.
  bool written = textPuts(reportFile, "\n\n") == 0;
  bool found = false;
  // The text is taken in one call and cut into lines here: a call per line costs a round trip to
  // the user-interface thread each, which made a long report take minutes.
  const std::string text = display.text().str();
  for (std::size_t start = text.find('\n'); start != std::string::npos;) {
    const std::size_t end = text.find('\n', start + 1);
    const IString line(text.substr(start + 1, end == std::string::npos ? std::string::npos : end - start - 1));
    for (const IString& word : line.words()) {
      if (!isKeptWord(word)) continue;
      found = true;
      if (textPrintf(reportFile, "%s\n", word.c_str()) < 0) written = false;
    }
    start = end;
  }
  if (textFlush(reportFile) != 0) written = false;
  if (textClose(reportFile) != 0) written = false;
  reportFile = nullptr;

  // The list is read back whole before the display changes.
  std::string list;
  // From the file written, not by its name, which another file may have taken meanwhile.
  if (written && found) written = readRegularDescriptor(openHeldReport(), IMultiLineEdit::maxFileBytes, &list);
  releaseReportFile();
  if (!written) return CollectionOutcome::writeFailed;
  if (!found) return CollectionOutcome::nothingFound;

  // One undo step: Undo brings the report back.
  display.beginUndoStep();
  const bool replacing = !isMenuItemChecked(window->menuBar, MI_KEEP_RESULTS);
  if (replacing) clearDisplay(display);
  setDisplayCursor(display, 0);
  const bool inserted = display.insertBytes(list) != 0;
  display.endUndoStep();
  if (!inserted && replacing) display.undo();  // short of memory: the report comes back
  return CollectionOutcome::replaced;
}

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
  const CollectionOutcome outcome = collectFileNames(window);
  releaseDisplayRefresh(window->display, true);
  if (outcome == CollectionOutcome::nothingFound) {
    window->showMessageBox("No existing file names were found in the display. The display is unchanged.",
                           IMessageBox::okButton | IMessageBox::informationIcon);
  } else if (outcome == CollectionOutcome::noMemory) {
    window->showMessageBox(applicationResources().loadString(STR_NO_MEMORY),
                           IMessageBox::okButton | IMessageBox::warningIcon);
  } else if (outcome == CollectionOutcome::writeFailed) {
    window->showMessageBox(IString("The file names could not be written to ") + reportFileName +
                               ". The display is unchanged.",
                           IMessageBox::okButton | IMessageBox::warningIcon);
  }
  restoreMenusOfNoJob(window);
}

CollectionOutcome collectFileNames(SearchWindow* window) {
  try {
    return collectInto(window);
  } catch (const std::bad_alloc&) {
    // The display changes only once the whole list is read back: it is as it was.
    if (reportFile != nullptr) textClose(reportFile);
    reportFile = nullptr;
    releaseReportFile();
    return CollectionOutcome::noMemory;
  }
}
