#include "platform/detachedProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "platform/descriptorWrite.h"

namespace {

// Moves fd to a descriptor of 10 or more, close-on-exec, so setting up 0 to 3 cannot overwrite it.
int lifted(int fd) { return fd < 0 ? -1 : fcntl(fd, F_DUPFD_CLOEXEC, 10); }

// In the program's process, between fork and exec: only async-signal-safe calls. The errno of a
// failure goes to statusFd; a successful exec closes it. Never returns.
[[noreturn]] void runProgram(const char* program, char* const argv[], int inputFd, int statusFd) {
  const int report = lifted(statusFd);
  if (report < 0) _exit(127);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  signal(SIGPIPE, SIG_DFL);
  const int null = lifted(open("/dev/null", O_RDWR));
  const int input = inputFd >= 0 ? lifted(inputFd) : null;
  if (null >= 0 && input >= 0 && dup2(input, 0) == 0 && dup2(null, 1) == 1 && dup2(null, 2) == 2 &&
      dup3(report, 3, O_CLOEXEC) == 3) {
    close_range(4, ~0U, 0);  // nothing of the program's own stays open in the new process
    execv(program, argv);
  }
  const int error = errno;
  writeAll(report, &error, sizeof error);
  _exit(127);
}

}  // namespace

DetachedProcess startDetached(const std::string& program, const std::vector<std::string>& args,
                              const DetachedOptions& options) {
  // Everything the children use is made here: after fork only async-signal-safe calls may follow.
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  DetachedProcess result;
  int input[2] = {-1, -1};
  int status[2];  // the program's pid from the first child, then an errno only when exec failed
  if (options.inputPipe && pipe2(input, O_CLOEXEC) != 0) return result;
  if (pipe2(status, O_CLOEXEC) != 0) {
    if (options.inputPipe) close(input[0]), close(input[1]);
    return result;
  }
  const int stdinFd = options.inputPipe ? input[0] : options.inputFile;
  if (options.ownChild) {
    const pid_t child = fork();
    if (child == 0) {
      close(status[0]);
      if (options.newSession) setsid();
      runProgram(program.c_str(), argv.data(), stdinFd, status[1]);
    }
    close(status[1]);
    if (options.inputPipe) close(input[0]);
    // A successful exec closes the status pipe without a word; a failed one sends its errno.
    int error = 0;
    ssize_t n;
    do {
      n = child > 0 ? read(status[0], &error, sizeof error) : -1;
    } while (n < 0 && errno == EINTR);
    close(status[0]);
    if (child < 0 || n != 0) {
      if (child > 0) {
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
      }
      if (options.inputPipe) close(input[1]);
      return result;
    }
    result.started = true;
    result.pid = static_cast<int>(child);
    result.input = input[1];
    return result;
  }
  // Two forks: the first child leaves at once, so the program is no child of ours.
  const pid_t child = fork();
  if (child == 0) {
    close(status[0]);
    if (options.newSession) setsid();
    const pid_t grandchild = fork();
    if (grandchild == 0) runProgram(program.c_str(), argv.data(), stdinFd, status[1]);
    const int pid = static_cast<int>(grandchild);
    writeAll(status[1], &pid, sizeof pid);
    _exit(grandchild < 0 ? 1 : 0);
  }
  close(status[1]);
  if (options.inputPipe) close(input[0]);
  int exitStatus = 0;
  if (child > 0) {
    while (waitpid(child, &exitStatus, 0) < 0 && errno == EINTR) {
    }
  }

  int report[2] = {-1, 0};
  std::size_t got = 0;
  char* into = reinterpret_cast<char*>(report);
  while (child > 0 && got < sizeof report) {
    const ssize_t n = read(status[0], into + got, sizeof report - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(status[0]);
  result.started = child > 0 && WIFEXITED(exitStatus) && WEXITSTATUS(exitStatus) == 0 && got == sizeof(int) &&
                   report[0] > 0;
  if (!result.started) {
    if (options.inputPipe) close(input[1]);
    return result;
  }
  result.pid = report[0];
  result.input = input[1];
  return result;
}

std::optional<std::string> findProgramFile(const std::string& name, const char* dirs,
                                           bool (*fits)(const std::string& path)) {
  if (name.find('/') != std::string::npos) return fits(name) ? std::optional(name) : std::nullopt;
  if (!dirs) return std::nullopt;
  const std::string list = dirs;
  for (std::size_t start = 0; start <= list.size();) {
    std::size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    const std::string dir = list.substr(start, end - start);
    const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    if (fits(candidate)) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}
