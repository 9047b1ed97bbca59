// Helpers shared by the tests: scratch directories and files, and running a step as an unprivileged user.
#pragma once

#include <sys/resource.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

// A fresh directory under /tmp, removed with everything in it at the end of its scope.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // path() + "/" + relative
  std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

 private:
  std::string path_;
};

// The source tree the tests were built from.
std::string sourceDir();

// Writes bytes to a file, creating directories on the way.
void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);

// Changes the current directory for the scope.
class ScopedCurrentDir {
 public:
  explicit ScopedCurrentDir(const std::string& dir);
  ~ScopedCurrentDir();

 private:
  std::string previous_;
};

// Sets (or, with nullopt, unsets) an environment variable for the scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// For its scope, files of this process grow to at most bytes; a longer write fails (as on a full disk)
// instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

// From now on this process gets at most margin bytes of address space more than it uses now: for a
// forked child, so that the window it inherits is built and only what follows runs short.
bool limitMemoryToUsePlus(std::size_t margin);
// Under such a limit: takes all the memory that is left, for good, but one block of keep bytes given
// back, so that small requests are met and every bigger one fails.
void takeMemoryLeftBut(std::size_t keep);

// A report of numbered lines, about bytes long, with "\n" line ends.
std::string numberedReport(std::size_t bytes);
// text as a results file holds it: every "\n" as CR LF, then the end mark 0x1A.
std::string asResultsFile(const std::string& text);

// Runs step in a forked child. Returns the child's exit code (step's result; 255 when it threw), or -1
// if it died.
int runInChild(const std::function<int()>& step);

// Runs step in a forked child that has dropped to the user "nobody", so permission bits count even
// when the tests run as root. Returns the child's exit code (step's result), or -1 if it died.
int runAsNobody(const std::function<int()>& step);

// The process becomes the user "nobody" when it is root; false when that fails.
bool becomeNobody();

// A file that a save can only rewrite in place, in a place that cannot take what the save brings.
enum class Cramped {
  sizeLimit,  // files may grow to at most old.size() + 100 kB
  fullDisk,   // a full 2 MiB tmpfs, mounted in a mount namespace of the child's own
};
// The exit code of runCramped when no tmpfs can be mounted here.
constexpr int cannotMount = 77;
// Runs step(file) as nobody in a forked child: file holds old, anyone may write it, and its
// directory takes no new file. Returns step's result (or cannotMount, or -1 if the child died).
int runCramped(Cramped how, const std::string& old, const std::function<int(const std::string& file)>& step);
