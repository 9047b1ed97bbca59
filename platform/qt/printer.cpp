#include "platform/qt/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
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

// Writes bytes to the pipe until the deadline; false when the spooler stops reading or quits.
bool writeUntil(int fd, const std::string& bytes, Clock::time_point deadline) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::size_t done = 0;
  while (done < bytes.size()) {
    pollfd ready{fd, POLLOUT, 0};
    const int left = millisecondsLeft(deadline);
    if (left == 0) return false;
    const int n = poll(&ready, 1, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || (ready.revents & (POLLERR | POLLHUP)) != 0) return false;
    const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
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

bool sendToPrinter(const std::string& bytes) {
  const unsigned long limit = timeLimitForTest.load() != 0 ? timeLimitForTest.load() : printTimeLimitMs;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limit);
  const std::vector<std::string> words = spoolerCommand();
  // Looked up here, as execvp would, since nothing but async-signal-safe calls may follow fork;
  // without PATH, the system's usual directories.
  const char* path = std::getenv("PATH");
  const std::string program =
      findProgramFile(words[0], path ? path : "/usr/bin:/bin", isExecutable).value_or(words[0]);
  DetachedOptions options;
  options.inputPipe = true;
  options.ownChild = true;  // its exit status tells whether printing worked
  options.newSession = true;  // leads its own process group, so the time limit can end all of it
  const DetachedProcess spooler = startDetached(program, words, options);
  if (!spooler.started) return false;
  // A spooler that quits early must not end us with SIGPIPE: block it while writing and take back
  // any that arrived.
  sigset_t pipeSignal, previous;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
  const bool written = writeUntil(spooler.input, bytes, deadline);
  close(spooler.input);
  const timespec noWait{0, 0};
  while (sigtimedwait(&pipeSignal, nullptr, &noWait) > 0) {
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  const bool exited = exitedWell(spooler.pid, written ? deadline : Clock::now());
  return written && exited;
}
