#include "platform/qt/printer.h"

#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sstream>
#include <vector>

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

// The program file a command name means: itself when it holds a "/", else the first executable of
// that name on PATH. Looked up before forking, as nothing but async-signal-safe calls may follow fork.
std::string programPath(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return name;
}

bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Starts the spooler as a grandchild, so it is never left as a zombie of ours, with its standard input
// on a new pipe whose write end is returned; -1 when it cannot be started.
int startSpooler() {
  const std::vector<std::string> words = spoolerCommand();
  const std::string program = programPath(words[0]);
  std::vector<char*> argv;
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);

  int input[2];
  int status[2];  // closes on a successful exec; carries errno when exec fails
  if (pipe2(input, O_CLOEXEC) != 0) return -1;
  if (pipe2(status, O_CLOEXEC) != 0) {
    close(input[0]), close(input[1]);
    return -1;
  }
  const pid_t child = fork();
  if (child == 0) {
    if (fork() == 0) {
      const int devNull = open("/dev/null", O_WRONLY);
      dup2(input[0], STDIN_FILENO);
      if (devNull >= 0) dup2(devNull, STDOUT_FILENO), dup2(devNull, STDERR_FILENO);
      execv(program.c_str(), argv.data());
      const int error = errno;
      (void)!write(status[1], &error, sizeof error);
      _exit(127);
    }
    _exit(0);
  }
  close(input[0]);
  close(status[1]);
  if (child > 0) {
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  int error = 0;
  ssize_t n;
  while ((n = read(status[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  close(status[0]);
  if (child < 0 || n != 0) {  // fork failed, or exec reported its errno (a killed child: nothing read)
    close(input[1]);
    return -1;
  }
  return input[1];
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
