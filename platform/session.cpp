#include "platform/session.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

bool sameIgnoringCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
  }
  return *a == *b;
}

// The command processor's reading of its command line: blanks separate the words, "^" makes the
// character after it an ordinary one (a blank included), and between double quotes blanks separate
// nothing and "^" is itself; the quotes stay in the word, as the command processor hands them on.
std::vector<std::string> commandWords(const char* text) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (const char* p = text; *p; ++p) {
    const char c = *p;
    if (!quoted && (c == ' ' || c == '\t')) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    if (!quoted && c == '^') {
      if (p[1] == '\0') break;  // a "^" at the very end escapes nothing and goes
      word += *++p;
      continue;
    }
    if (c == '"') quoted = !quoted;
    word += c;
  }
  if (inWord) words.push_back(word);
  return words;
}

bool isReadableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), R_OK) == 0;
}

// The command file as the command processor finds it: a name with a "/" as it stands, else in the
// current directory, then in each directory of PATH (an empty entry is the current directory).
std::optional<std::string> findCommandFile(const std::string& name) {
  if (name.find('/') != std::string::npos) return isReadableFile(name) ? std::optional(name) : std::nullopt;
  if (isReadableFile("./" + name)) return "./" + name;
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  const std::string dirs = path;
  std::size_t start = 0;
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    const std::string dir = dirs.substr(start, end - start);
    const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    if (isReadableFile(candidate)) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

bool writeAll(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// In the session's process, between fork and exec: only async-signal-safe calls. Never returns.
[[noreturn]] void runScript(char* const argv[], int reportFd) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  signal(SIGPIPE, SIG_DFL);
  const int report = fcntl(reportFd, F_DUPFD_CLOEXEC, 10);
  const int null = open("/dev/null", O_RDWR);
  if (report < 0 || null < 0) _exit(127);
  dup2(null, 0);
  dup2(null, 1);
  dup2(null, 2);
  dup3(report, 3, O_CLOEXEC);
  close_range(4, ~0U, 0);  // nothing of the program's own stays open in the session
  execv("/bin/sh", argv);
  const int error = errno;
  writeAll(3, &error, sizeof error);
  _exit(127);
}

}  // namespace

unsigned long DosStartSession(const STARTDATA* data, unsigned long* sessionId, unsigned long* processId) {
  if (!data || !data->PgmName || !sameIgnoringCase(data->PgmName, "CMD.EXE")) return ERROR_INVALID_PARAMETER;
  std::vector<std::string> words = commandWords(data->PgmInputs ? data->PgmInputs : "");
  if (words.size() < 2 || !sameIgnoringCase(words[0].c_str(), "/C")) return ERROR_INVALID_PARAMETER;

  // The command processor would start and find nothing to run: that stays inside the session.
  const std::optional<std::string> script = findCommandFile(words[1]);
  if (!script) return NO_ERROR;

  std::vector<std::string> args{"sh", *script};
  args.insert(args.end(), words.begin() + 2, words.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return ERROR_SMG_START_FAILED;
  // Two forks: the first child makes the new session and leaves at once, so the session's process
  // is no child of ours (never a zombie) and, not leading its session, can never get a terminal.
  const pid_t child = fork();
  if (child < 0) {
    close(fds[0]);
    close(fds[1]);
    return ERROR_SMG_START_FAILED;
  }
  if (child == 0) {
    close(fds[0]);
    setsid();
    const pid_t session = fork();
    if (session == 0) runScript(argv.data(), fds[1]);
    const int pid = static_cast<int>(session);
    writeAll(fds[1], &pid, sizeof pid);
    _exit(session < 0 ? 1 : 0);
  }
  close(fds[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }

  // The pid from the first child, then, only when exec failed, its errno; the end of the pipe comes
  // when the script has started.
  int report[2] = {-1, 0};
  std::size_t got = 0;
  char* into = reinterpret_cast<char*>(report);
  for (;;) {
    const ssize_t n = read(fds[0], into + got, sizeof report - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
    if (got == sizeof report) break;
  }
  close(fds[0]);
  const bool started = WIFEXITED(status) && WEXITSTATUS(status) == 0 && got == sizeof(int) && report[0] > 0;
  if (!started) return ERROR_SMG_START_FAILED;
  if (sessionId) *sessionId = static_cast<unsigned long>(report[0]);
  if (processId) *processId = static_cast<unsigned long>(report[0]);
  return NO_ERROR;
}
