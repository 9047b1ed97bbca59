// Starting a program that runs on its own: a grandchild of ours, so nobody waits for it and it never
// stays behind as a zombie. Private to the layer.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct DetachedOptions {
  bool newSession = false;  // its own session id (setsid); not leading it, it can never get a terminal
  bool inputPipe = false;   // standard input on a new pipe instead of /dev/null
  int inputFile = -1;       // without inputPipe: standard input on this descriptor (at its offset)
  bool ownChild = false;    // a child of ours instead: the caller must wait for it (and learns its exit)
};

struct DetachedProcess {
  bool started = false;  // true once the program's exec succeeded
  int pid = -1;          // the program's process id when started
  int input = -1;        // with inputPipe and started: the pipe's write end (close-on-exec), the caller's to close
};

// Runs program with args (args[0] the name it sees) with a clear signal mask, SIGPIPE at its default,
// standard output and error on /dev/null and no other descriptor of ours open. Never blocks beyond
// the short-lived child between us and the program.
DetachedProcess startDetached(const std::string& program, const std::vector<std::string>& args,
                              const DetachedOptions& options);

// The file a command name means: the name itself when it holds a "/", else the first of the
// colon-separated directories dirs (an empty entry is the current directory) holding that name;
// either only when fits accepts it. Null dirs search nothing. nullopt when no file fits.
std::optional<std::string> findProgramFile(const std::string& name, const char* dirs,
                                           bool (*fits)(const std::string& path));
