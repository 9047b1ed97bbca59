#include "platform/qt/printer.h"

#include <fcntl.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/detachedProcess.h"
#include "platform/spooler.h"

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

std::atomic<unsigned long> timeLimitForTest{0};

using Clock = std::chrono::steady_clock;

int millisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for the spooler's exit until the deadline, then ends it by its id. True for a zero exit.
bool exitedWell(pid_t pid, Clock::time_point deadline) {
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (done < 0 && errno != EINTR) return false;
    if (millisecondsLeft(deadline) == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The whole process group: a spooler that is a script must not leave its own children running.
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return false;
}

}  // namespace

IString printerCommandLine() {
  std::string line;
  for (const std::string& word : spoolerCommand()) line += (line.empty() ? "" : " ") + word;
  return IString(line);
}

void setPrintTimeLimitForTest(unsigned long ms) { timeLimitForTest.store(ms); }

bool isPrinterName(const char* fileName) { return fileName && strcasecmp(fileName, "PRN") == 0; }

int openPrintFile() {
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = tmp && *tmp ? tmp : "/tmp";
  const int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  // A file system without unnamed files: a named one, unlinked at once.
  std::string name = dir + "/veldspar-print-XXXXXX";
  const int named = mkostemp(name.data(), O_CLOEXEC);
  if (named >= 0) unlink(name.c_str());
  return named;
}

bool sendToPrinter(int fd) {
  const unsigned long limit = timeLimitForTest.load() != 0 ? timeLimitForTest.load() : printTimeLimitMs;
  const std::vector<std::string> words = spoolerCommand();
  // Looked up here, as execvp would, since nothing but async-signal-safe calls may follow fork;
  // without PATH, the system's usual directories.
  const char* path = std::getenv("PATH");
  const std::string program =
      findProgramFile(words[0], path ? path : "/usr/bin:/bin", isExecutable).value_or(words[0]);
  if (lseek(fd, 0, SEEK_SET) != 0) return false;
  DetachedOptions options;
  options.inputFile = fd;
  options.ownChild = true;  // its exit status tells whether printing worked
  options.newSession = true;  // leads its own process group, so the time limit can end all of it
  const DetachedProcess spooler = startDetached(program, words, options);
  if (!spooler.started) return false;
  return exitedWell(spooler.pid, Clock::now() + std::chrono::milliseconds(limit));
}
