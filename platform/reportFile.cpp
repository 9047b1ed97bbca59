#include "platform/reportFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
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
    // Read and write: the report is shown from this descriptor. Its user's alone: a report can
    // quote files that other users may not read.
    const int fd = open(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      // Waits: a file made just now is held by no job, only for a moment by a copy's walk that
      // asks whether it is a live report.
      int locked;
      while ((locked = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
      }
      if (locked == 0) return fd;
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

// Gives the locked file at from the name to when that is free or holds a left-over report; anything
// else there (a live report, another user's file, a directory, a link, a file of more names) keeps
// its place and the file stays at from. True when the file took the name.
bool takeSharedName(const char* from, const char* to) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
    if (errno != EEXIST) return false;  // no such rename here: the name of this process serves
    if (clearLeftOver(to) != Occupant::leftOver) return false;
  }
  return false;
}

// Removes the reports that killed runs left under baseName + "." + their process id. A name whose
// process still lives may be one that its copy has created and not yet locked.
void clearLeftOversBeside(const char* baseName) {
  DIR* listing = opendir(".");
  if (listing == nullptr) return;
  const std::size_t length = std::strlen(baseName);
  while (const dirent* entry = readdir(listing)) {
    const char* name = entry->d_name;
    if (std::strncmp(name, baseName, length) != 0 || name[length] != '.') continue;
    char* end = nullptr;
    const long pid = std::strtol(name + length + 1, &end, 10);
    if (pid <= 0 || *end != '\0' || pid == getpid()) continue;
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    clearLeftOver(name);
  }
  closedir(listing);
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
  clearLeftOversBeside(baseName);
  const int fd = createLocked(ownName);
  if (fd < 0) return nullptr;
  const char* const name = takeSharedName(ownName, baseName) ? baseName : ownName;
  heldDescriptor = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (heldDescriptor < 0) {
    const int error = errno;
    unlink(name);
    close(fd);
    errno = error;
    return nullptr;
  }
  std::snprintf(heldName, sizeof heldName, "%s", name);
  TextFile* stream = textOpenDescriptor(fd, true);
  if (stream == nullptr) {
    const int error = errno;
    releaseHeld();
    errno = error;
  }
  return stream;
}

int openHeldReport() {
  const std::lock_guard<std::mutex> guard(heldMutex);
  return heldDescriptor >= 0 ? fcntl(heldDescriptor, F_DUPFD_CLOEXEC, 0) : -1;
}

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
  clearLeftOversBeside(baseName);
}

bool isLiveReportFile(const char* path) {
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  // A shared lock, let go again at once, asks whether a job holds its exclusive one.
  const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return held;
}
