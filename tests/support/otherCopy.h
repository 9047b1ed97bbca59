// Another copy of the program started in the same directory: a forked child that runs a search job
// of its own, stops inside its walk at the first directory call where pauseHere holds (its report
// file created by then), and waits there until released.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "support/searchRun.h"

class OtherCopy {
 public:
  OtherCopy(const SearchOptions& options, const std::string& expected, std::function<bool()> pauseHere) {
    if (pipe(ready_) != 0 || pipe(go_) != 0) return;
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ != 0) return;
    alarm(60);  // a hang ends the child, not the test run
    SearchWindow& window = mainWindow();
    window.menuBar.uncheckItem(MI_KEEP_RESULTS);
    applyOptions(options);
    bool waited = false;
    setDirectoryCallObserverForTest([&] {
      if (waited || !pauseHere()) return;
      waited = true;
      char byte = 'r';
      if (write(ready_[1], &byte, 1) != 1 || read(go_[0], &byte, 1) != 1) _exit(3);
    });
    runSearchJob(&window);
    _exit(window.display.text().str() == expected ? 0 : 1);
  }
  // True once the other copy's search has stopped inside its walk.
  bool waitUntilInWalk() {
    pollfd fd{ready_[0], POLLIN, 0};
    char byte;
    return pid_ > 0 && poll(&fd, 1, 30000) == 1 && read(ready_[0], &byte, 1) == 1;
  }
  // Lets the other search go on.
  void release() {
    char byte = 'g';
    if (!released_ && write(go_[1], &byte, 1) != 1) kill(pid_, SIGKILL);
    released_ = true;
  }
  // Releases it and waits for its end; its exit code: 0 when it showed exactly expected.
  int finish() {
    release();
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ~OtherCopy() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  OtherCopy(const OtherCopy&) = delete;
  OtherCopy& operator=(const OtherCopy&) = delete;

 private:
  pid_t pid_ = -1;
  bool released_ = false;
  int ready_[2] = {-1, -1};
  int go_[2] = {-1, -1};
};
