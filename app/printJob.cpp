/*
 * Prints the display on a worker thread by exporting its text to "PRN". An export result of 0
 * counts as failure and shows a message before the menus come back. A finished job and a thread
 * that could not be created both end in endPrinting, which gives back the commands and menus taken
 * before the start.
 */
#include "app/printJob.h"

#include <exception>

#include "app/SearchWindow.h"
#include "engine/SearchJob.h"
#include "platform/IMessageBox.h"
#include "platform/spooler.h"

namespace {

void endPrinting(SearchWindow* window) {
  window->enableFileCommands(true);
  restoreMenusOfNoJob(window);
}

}  // namespace

void PrintJob::run() { runPrintJob(window); }

void startPrintThread(SearchWindow* window) {
  try {
    IThread thread(IReference<IThreadFn>(new PrintJob(window)));
  } catch (const std::exception&) {
    endPrinting(window);
  }
}

void runPrintJob(SearchWindow* window) {
  if (window->display.exportToFile("PRN", IMultiLineEdit::cfText) == 0) {
    window->showMessageBox("Printing failed: the print command \"" + printerCommandLine() +
                               "\" could not be started, did not take the text in time or reported an error.",
                           IMessageBox::okButton | IMessageBox::warningIcon);
  }
  endPrinting(window);
}
