// The application object: message loop and exit.
#pragma once

class ICurrentApplication {
 public:
  // Keeps the arguments; nothing reads them.
  ICurrentApplication& setArgs(int argc, char** argv);
  // Runs the message loop on this thread, which becomes the user-interface thread, until the
  // main frame is closed.
  void run();
  // Ends the process at once with the code; no destructor of a window runs.
  [[noreturn]] void exit(int code);
};

struct IApplication {
  enum PriorityClass { noChange = 0, idleTime = 1, regular = 2, timeCritical = 3, foregroundServer = 4 };
  // Creates the window system's application object on first use.
  static ICurrentApplication& current();
};
