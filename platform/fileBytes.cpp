#include "platform/fileBytes.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/descriptorWrite.h"

namespace {

// A failure tests arm: from the n-th call from now (1 = the next) every call fails.
class InjectedFailure {
 public:
  void arm(unsigned n) {
    before_.store(n == 0 ? 0 : n - 1);
    armed_.store(n != 0);
  }
  bool take() {
    if (!armed_.load()) return false;
    unsigned n = before_.load();
    while (n != 0) {
      if (before_.compare_exchange_weak(n, n - 1)) return false;
    }
    return true;
  }

 private:
  std::atomic<bool> armed_{false};
  std::atomic<unsigned> before_{0};
};

InjectedFailure writeFailure;
InjectedFailure readFailure;

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Temporaries are named "<file>.new-<pid>-<n>"; one whose process is gone was left by a kill.
void removeStaleTemporaries(const std::string& target) {
  const std::string dir = directoryOf(target);
  const std::string prefix = baseNameOf(target) + ".new-";
  DIR* listing = opendir(dir.c_str());
  if (listing == nullptr) return;
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    char* end = nullptr;
    const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
    if (pid <= 0 || end == nullptr || *end != '-' || pid == getpid()) continue;
    if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) unlink((dir + "/" + name).c_str());
  }
  closedir(listing);
}

// A new file beside target, opened for writing; -1 with errno set when none can be made.
int createBeside(const std::string& target, std::string* name) {
  static std::atomic<unsigned> serial{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    *name = target + ".new-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
    const int fd = open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// 0 when the file behind fd can take size bytes without a write running out of room: the growth is
// reserved on the disk and within this process's file-size limit. A failed reservation leaves the
// file's size as it was.
int reserveRoom(int fd, std::uint64_t size) {
  struct stat st;
  if (fstat(fd, &st) != 0) return errno;
  rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur) return EFBIG;
  const auto old = static_cast<std::uint64_t>(st.st_size);
  if (size <= old) return 0;
  const int error = posix_fallocate(fd, static_cast<off_t>(old), static_cast<off_t>(size - old));
  if (error != 0) {
    // Takes back what a reservation that failed half-way added; the old bytes are untouched.
    const int ignored = ftruncate(fd, st.st_size);
    static_cast<void>(ignored);
  }
  return error;
}

// The file itself, opened for a rewrite only once size bytes are sure to fit; -1 with errno set
// otherwise, the old bytes as they were.
int openInPlace(const std::string& target, std::uint64_t size) {
  const int fd = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  if (const int error = reserveRoom(fd, size)) {
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

}  // namespace

void failFileWritesForTest(unsigned n) { writeFailure.arm(n); }

void failFileReadsForTest(unsigned n) { readFailure.arm(n); }

long readSome(int fd, char* buffer, std::size_t n, std::size_t offset) {
  if (readFailure.take()) {
    errno = EIO;
    return -1;
  }
  for (;;) {
    const ssize_t got = pread(fd, buffer, n, static_cast<off_t>(offset));
    if (got >= 0 || errno != EINTR) return static_cast<long>(got);
  }
}

int probeNewFileBeside(const std::string& path) {
  std::string probe;
  const int fd = createBeside(path, &probe);
  if (fd < 0) return errno;
  close(fd);
  unlink(probe.c_str());
  return 0;
}

int checkRegularDescriptor(int fd, std::size_t limit, std::size_t* size) {
  struct stat st;
  if (fstat(fd, &st) != 0) return errno;
  if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  if (static_cast<unsigned long long>(st.st_size) > limit) return EFBIG;
  *size = static_cast<std::size_t>(st.st_size);
  return 0;
}

int openRegularFile(const char* path, std::size_t limit, std::size_t* size) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return -1;
  if (const int error = checkRegularDescriptor(fd, limit, size)) {
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

bool readRegularFile(const char* path, std::size_t limit, std::string* bytes) {
  bytes->clear();
  std::size_t size = 0;
  const int fd = openRegularFile(path, limit, &size);
  return fd >= 0 && readRegularDescriptor(fd, limit, bytes);
}

bool readRegularDescriptor(int fd, std::size_t limit, std::string* bytes) {
  bytes->clear();
  if (fd < 0) {
    errno = EBADF;
    return false;
  }
  std::size_t size = 0;
  int error = checkRegularDescriptor(fd, limit, &size);
  if (error == 0) bytes->reserve(size);
  char buffer[1 << 16];
  while (error == 0) {
    const long n = readSome(fd, buffer, sizeof buffer, bytes->size());
    if (n < 0) error = errno;
    if (n <= 0) break;
    if (bytes->size() + static_cast<std::size_t>(n) > limit) {
      error = EFBIG;
      break;
    }
    bytes->append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  if (error != 0) {
    std::string().swap(*bytes);
    errno = error;
    return false;
  }
  return true;
}

int saveTarget(const std::string& path, std::string* target) {
  std::string current = path;
  // As many links as the kernel follows in one lookup.
  for (int links = 0; links < 40; ++links) {
    struct stat link;
    if (lstat(current.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
      *target = current;
      return 0;
    }
    const std::string dir = directoryOf(current);
    struct stat parent;
    if (stat(dir.c_str(), &parent) != 0) return errno;
    // The kernel's protected-links rule: in a sticky directory that others may write, only a link
    // of the user's own or of the directory's owner is followed.
    const bool shared = (parent.st_mode & S_ISVTX) != 0 && (parent.st_mode & S_IWOTH) != 0;
    if (shared && link.st_uid != geteuid() && link.st_uid != parent.st_uid) return linkNotFollowed;
    char named[PATH_MAX];
    const ssize_t n = readlink(current.c_str(), named, sizeof named);
    if (n < 0) return errno;
    if (n == 0 || static_cast<std::size_t>(n) == sizeof named) return ENAMETOOLONG;
    // A link to a file yet to be made: the file goes where the link points.
    const std::string next(named, static_cast<std::size_t>(n));
    current = next[0] == '/' ? next : dir + "/" + next;
  }
  return ELOOP;
}

int replaceFileWith(const std::string& path, const std::string& bytes) {
  FileReplacement replacement;
  int error = replacement.open(path, bytes.size());
  if (error == 0) error = replacement.write(bytes.data(), bytes.size());
  return error == 0 ? replacement.commit() : error;
}

int FileReplacement::open(const std::string& path, std::uint64_t size) {
  abandon();
  // Writes replace the file a link names, not the link.
  std::string target;
  if (const int error = saveTarget(path, &target)) return error;
  // A file that may not be written stays as it is, although its directory would let a rename
  // replace it.
  struct stat old;
  const bool exists = stat(target.c_str(), &old) == 0;
  if (exists && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return errno;

  removeStaleTemporaries(target);
  std::string temporary;
  const int fd = createBeside(target, &temporary);
  if (fd < 0) {
    const int error = errno;
    // A writable file in a directory that takes no new file: the only way left is in place.
    if (!exists || !S_ISREG(old.st_mode) || (error != EACCES && error != EPERM)) return error;
    fd_ = openInPlace(target, size);
    if (fd_ < 0) return errno;
    temporary.clear();
  } else {
    fd_ = fd;
    if (exists) {
      // The new file stands in for the old one: same owner where we may give it (as root), same bits.
      if (fchown(fd, old.st_uid, old.st_gid) != 0) {
        // Not ours to give: the file becomes ours, as any new file would.
      }
      fchmod(fd, old.st_mode & 07777);
    }
  }
  temporary_ = std::move(temporary);
  target_ = std::move(target);
  written_ = 0;
  return 0;
}

int FileReplacement::write(const char* bytes, std::size_t n) {
  if (fd_ < 0) return EBADF;
  if (writeFailure.take()) return ENOSPC;
  if (!writeAll(fd_, bytes, n)) return errno;
  written_ += n;
  return 0;
}

int FileReplacement::commit() {
  if (fd_ < 0) return EBADF;
  // In place, cut to its new length only after every byte is written.
  const bool cut = !temporary_.empty() || ftruncate(fd_, static_cast<off_t>(written_)) == 0;
  int error = cut && fsync(fd_) == 0 ? 0 : errno;
  if (close(fd_) != 0 && error == 0) error = errno;
  fd_ = -1;
  if (!temporary_.empty()) {
    if (error == 0 && rename(temporary_.c_str(), target_.c_str()) != 0) error = errno;
    if (error != 0) unlink(temporary_.c_str());
    temporary_.clear();
  }
  return error;
}

void FileReplacement::abandon() {
  if (fd_ < 0) return;
  close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) unlink(temporary_.c_str());
  temporary_.clear();
}
