#include "app/printJob.h"

#include <exception>

#include "app/SearchWindow.h"
#include "engine/SearchJob.h"
#include "platform/IMessageBox.h"
#include "platform/IResourceLibrary.h"
#include "platform/spooler.h"
#include "res/amle.h"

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
    // A thread's stack is memory too: without one nothing is printed.
    endPrinting(window);
    window->showMessageBox(applicationResources().loadString(STR_NO_MEMORY_PRINT),
                           IMessageBox::okButton | IMessageBox::warningIcon);
  }
}

void runPrintJob(SearchWindow* window) {
  if (window->display.exportToFile("PRN", IMultiLineEdit::cfText) == 0) {
    // Short of memory, the text never reached the spooler, so the spooler is not to blame.
    const IString text =
        window->display.lackedMemory()
            ? applicationResources().loadString(STR_NO_MEMORY_PRINT)
            : "Printing failed: the print command \"" + printerCommandLine() +
                  "\" could not be started, did not take the text in time or reported an error.";
    window->showMessageBox(text, IMessageBox::okButton | IMessageBox::warningIcon);
  }
  endPrinting(window);
}
