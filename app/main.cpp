// Program entry: builds the main window, runs the message loop, and ends when the window is closed.
#include "app/SearchWindow.h"
#include "engine/SearchJob.h"
#include "platform/IApplication.h"
#include "res/amle.h"

int main(int argc, char** argv) {
  SearchWindow window(WND_MAIN);
  ICurrentApplication& application = IApplication::current();
  application.setArgs(argc, argv);
  application.run();
  endProcessIfJobRunning();
  return 0;
}
