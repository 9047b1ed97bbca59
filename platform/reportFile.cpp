#include "platform/reportFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>

// Why a lock and a rename: the file is created under a name of this process alone, locked, and only
// then renamed to the shared name without replacing anything there. So the shared name never names
// a report that is not yet locked, and a report whose lock is free is one nobody writes any more.

namespace {

// A file-size limit makes a write fail (EFBIG) instead of ending the program with the report left
// behind.
[[maybe_unused]] const bool fileSizeSignalIgnored = [] { return std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR; }();

constexpr std::size_t nameSize = 256;

// The worker creates and releases the report while the user-interface thread may discard it at the
// program's end: one lock keeps the held file and its name whole, and after the discard no job may
// create a report that nobody would remove.
std::mutex heldMutex;
bool discarded = false;
int heldDescriptor = -1;  // keeps the lock, also after the stream is closed
char heldName[nameSize] = "";

void releaseHeld();

enum class Occupant { none, leftOver, live, other };

// What stands under name: nothing, a left-over report of this user (removed here), the report of a
// live job, or something else.
Occupant clearLeftOver(const char* name) {
  const int fd = open(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? Occupant::none : Occupant::other;
  struct stat status;
  Occupant occupant = Occupant::other;
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      occupant = errno == EWOULDBLOCK ? Occupant::live : Occupant::other;
    } else if (status.st_uid == geteuid() && status.st_nlink == 1) {
      // Removed only while the name still names the file just examined.
      struct stat now;
      if (lstat(name, &now) == 0 && now.st_dev == status.st_dev && now.st_ino == status.st_ino &&
          unlink(name) == 0) {
        occupant = Occupant::leftOver;
      }
    }
  }
  close(fd);
  return occupant;
}

// A new file under name, locked; -1 when it cannot be had.
int createLocked(const char* name) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      if (flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
      const int error = errno;
      unlink(name);
      close(fd);
      errno = error;
      return -1;
    }
    if (errno != EEXIST || clearLeftOver(name) != Occupant::leftOver) {
      errno = EEXIST;
      return -1;
    }
  }
  errno = EEXIST;
  return -1;
}

// Gives the locked file at from the name to, which must be free or hold a left-over report. False
// (errno EEXIST) when something else is there; a live report there leaves the file at from.
bool takeSharedName(const char* from, const char* to, bool* keptOwnName) {
  *keptOwnName = false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
    if (errno != EEXIST) break;  // no such rename here: the name of this process serves
    const Occupant occupant = clearLeftOver(to);
    if (occupant == Occupant::live) break;
    if (occupant == Occupant::other) {
      errno = EEXIST;
      return false;
    }
  }
  *keptOwnName = true;
  return true;
}

bool namesHeldFile(const char* name) {
  struct stat held;
  struct stat named;
  return heldDescriptor >= 0 && fstat(heldDescriptor, &held) == 0 && lstat(name, &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

}  // namespace

TextFile* createReportFile(const char* baseName) {
  const std::lock_guard<std::mutex> guard(heldMutex);
  releaseHeld();
  if (discarded) {
    errno = ECANCELED;
    return nullptr;
  }
  char ownName[nameSize];
  if (std::snprintf(ownName, sizeof ownName, "%s.%ld", baseName, static_cast<long>(getpid())) >=
      static_cast<int>(sizeof ownName)) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  const int fd = createLocked(ownName);
  if (fd < 0) return nullptr;
  bool keptOwnName = false;
  if (!takeSharedName(ownName, baseName, &keptOwnName)) {
    const int error = errno;
    unlink(ownName);
    close(fd);
    errno = error;
    return nullptr;
  }
  heldDescriptor = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (heldDescriptor < 0) {
    const int error = errno;
    unlink(keptOwnName ? ownName : baseName);
    close(fd);
    errno = error;
    return nullptr;
  }
  std::snprintf(heldName, sizeof heldName, "%s", keptOwnName ? ownName : baseName);
  TextFile* stream = textOpenDescriptor(fd, true);
  if (stream == nullptr) {
    const int error = errno;
    releaseHeld();
    errno = error;
  }
  return stream;
}

const char* heldReportFileName() { return heldName; }

namespace {

void releaseHeld() {
  if (heldDescriptor < 0) return;
  if (namesHeldFile(heldName)) unlink(heldName);
  close(heldDescriptor);
  heldDescriptor = -1;
  heldName[0] = '\0';
}

}  // namespace

void releaseReportFile() {
  const std::lock_guard<std::mutex> guard(heldMutex);
  releaseHeld();
}

void discardReportFiles(const char* baseName) {
  const std::lock_guard<std::mutex> guard(heldMutex);
  discarded = true;
  releaseHeld();
  clearLeftOver(baseName);
}

bool isLiveReportFile(const char* path) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  // A shared lock, let go again at once, asks whether a job holds its exclusive one.
  const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return held;
}
