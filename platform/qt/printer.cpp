#include "platform/qt/printer.h"

#include <signal.h>
#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <sstream>
#include <vector>

#include "platform/detachedProcess.h"

namespace {

std::vector<std::string> spoolerCommand() {
  std::vector<std::string> words;
  if (const char* line = std::getenv("VELDSPAR_PRINTER")) {
    std::istringstream in(line);
    for (std::string word; in >> word;) words.push_back(word);
  }
  if (words.empty()) words.push_back("lp");
  return words;
}

bool isExecutable(const std::string& path) { return access(path.c_str(), X_OK) == 0; }

// Starts the spooler with its standard input on a new pipe whose write end is returned; -1 when it
// cannot be started.
int startSpooler() {
  const std::vector<std::string> words = spoolerCommand();
  // Looked up here, as execvp would, since nothing but async-signal-safe calls may follow fork;
  // without PATH, the system's usual directories.
  const char* path = std::getenv("PATH");
  const std::string program =
      findProgramFile(words[0], path ? path : "/usr/bin:/bin", isExecutable).value_or(words[0]);
  DetachedOptions options;
  options.inputPipe = true;
  const DetachedProcess spooler = startDetached(program, words, options);
  return spooler.started ? spooler.input : -1;
}

}  // namespace

bool isPrinterName(const char* fileName) { return fileName && strcasecmp(fileName, "PRN") == 0; }

bool sendToPrinter(const std::string& bytes) {
  const int fd = startSpooler();
  if (fd < 0) return false;
  // A spooler that quits early must not end us with SIGPIPE: block it while writing and take back
  // any that arrived.
  sigset_t pipeSignal, previous;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  const bool written = writeAll(fd, bytes.data(), bytes.size());
  close(fd);
  const timespec noWait{0, 0};
  while (sigtimedwait(&pipeSignal, nullptr, &noWait) > 0) {
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  return written;
}
