// Program entry: builds the main window, runs the message loop, and ends when the window is closed.
#include "app/SearchWindow.h"
#include "platform/IApplication.h"
#include "platform/IThread.h"
#include "res/amle.h"

int main(int argc, char** argv) {
  SearchWindow window(WND_MAIN);
  ICurrentApplication& application = IApplication::current();
  application.setArgs(argc, argv);
  application.run();
  // A job still running would go on calling the window; end the process before the window goes.
  if (IThread::runningCount() > 0) application.exit(0);
  return 0;
}
