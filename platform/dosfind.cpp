#include "platform/dosfind.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <utility>

// Which entries come back, and why:
// - directory: a directory by lstat. A symbolic link is never a directory, so the walk never enters
//   a link and no link loop can trap it.
// - file: a regular file, or a link that leads to one (its size and date are the target's).
// - never returned: fifos, sockets, devices, dangling links and links to directories. Reading a
//   fifo or a device could block the search for ever.
// - hidden: the name begins with "."; read-only: the owner may not write it; archived: every
//   regular file; system: none.
// - "." and ".." are handed out first from every directory, as directories that are not hidden
//   (whatever order readdir gives them in).
// The walk lists each directory twice, sub-directories first and files then. It enters a directory
// by its path, and only where that leads to an entry of the directory it came from: the ".." that
// the open reads says so. A names-only search of a directory its parent listed keeps its whole
// listing; closed at its end, it stays open, kept, for the next DosFindFirst alone: when that one
// names the same directory, whose path still leads to it, it takes the kept descriptor and listing
// instead of opening and reading the directory again.
// Any other directory call closes the kept search, so it lives no longer than the walk's return to
// the parent's search. The top of the walk is not kept: nothing follows its return.

namespace {

// The bits that keep an entry out when the caller's mask lacks them.
constexpr unsigned long selectingBits = FILE_DIRECTORY | FILE_HIDDEN | FILE_SYSTEM;

// One level of a walk holds one search; a walk path of 511 characters nests at most 256 levels.
constexpr std::size_t maxSearches = 512;

// One read of a directory's entries; a directory is read with getdents64 into the search's own
// buffer, which a search keeps for the next search in its slot unless a whole listing made it bigger.
constexpr std::size_t listingBufferSize = 32 * 1024;
// A whole listing grows only when the room left would hold few entries: most directories fit in the
// first buffer, and the read that finds their end needs little room.
constexpr std::size_t leastListingRoom = 4 * 1024;

struct Search {
  int fd = -1;  // -1: the slot is free
  struct stat directoryStatus;  // the directory's, when it was opened
  struct stat parentStatus;  // its "..", when it was opened
  char* listing = nullptr;  // capacity bytes, kept once allocated
  std::size_t capacity = 0;
  std::size_t listed = 0;  // bytes in listing: from the last read, or the whole listing so far
  std::size_t next = 0;  // the offset of the next entry in listing
  bool wholeListing = false;  // each read appends: the listing is kept for the search that follows
  bool atEnd = false;  // listing holds the directory's last entries
  unsigned long attributes = 0;
  bool namesOnly = false;  // FIL_NAMES
  bool listedOnly = false;  // FIL_LISTED
  int dotsLeft = 0;  // 2: "." and ".." still to come, 1: "..", 0: readdir's entries
  std::size_t maskLength = 0;
  char mask[NAME_MAX + 1];
};

Search searches[maxSearches];
// A names-only search read to its end and closed, open for the next DosFindFirst; null when none.
Search* kept = nullptr;
// Calls come from one worker at a time; the lock only keeps the table sound if two ever meet.
std::mutex tableMutex;

std::atomic<unsigned> failCountdown{0};  // 0: disarmed; n: the n-th call from now fails
std::atomic<APIRET> failCode{0};

// Tests only: run at the start of every DosFindNext, outside the table lock (it may call windows).
std::function<void()> directoryCallObserver;

bool takeInjectedFailure() {
  unsigned n = failCountdown.load();
  while (n != 0) {
    if (failCountdown.compare_exchange_weak(n, n - 1)) return n == 1;
  }
  return false;
}

APIRET codeOfErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
      return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
      return ERROR_ACCESS_DENIED;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_GEN_FAILURE;
  }
}

char foldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// "*" takes any run of characters (dots too), "?" exactly one; letters match without regard to case.
bool wildMatch(const char* mask, std::size_t maskLength, const char* name) {
  constexpr std::size_t none = static_cast<std::size_t>(-1);
  std::size_t m = 0;
  std::size_t n = 0;
  std::size_t starAt = none;  // the last "*" seen, and where in the name its run ends
  std::size_t starRunEnd = 0;
  while (name[n] != '\0') {
    if (m < maskLength && mask[m] == '*') {
      starAt = m++;
      starRunEnd = n;
    } else if (m < maskLength && (mask[m] == '?' || foldCase(mask[m]) == foldCase(name[n]))) {
      ++m;
      ++n;
    } else if (starAt != none) {
      m = starAt + 1;
      n = ++starRunEnd;
    } else {
      return false;
    }
  }
  while (m < maskLength && mask[m] == '*') ++m;
  return m == maskLength;
}

// A mask that ends in "." and stars also takes a name that ends where that "." stands: "*.*" takes
// every name, "README.*" takes "README".
bool maskMatches(const Search& search, const char* name) {
  if (wildMatch(search.mask, search.maskLength, name)) return true;
  std::size_t stars = 0;
  while (stars < search.maskLength && search.mask[search.maskLength - 1 - stars] == '*') ++stars;
  if (stars == 0 || stars == search.maskLength || search.mask[search.maskLength - 1 - stars] != '.') return false;
  return wildMatch(search.mask, search.maskLength - stars - 1, name);
}

constexpr std::uint16_t packDate(int year, int month, int day) {
  return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
constexpr std::uint16_t packTime(int hours, int minutes, int seconds) {
  return static_cast<std::uint16_t>((hours << 11) | (minutes << 5) | (seconds / 2));
}

// The packed fields hold the years 1980 to 2107; a time outside shows as the nearest end.
void packLocalTime(std::time_t when, FDATE* date, FTIME* time) {
  std::tm parts{};
  const bool known = localtime_r(&when, &parts) != nullptr;
  const int year = parts.tm_year + 1900;
  if ((!known && when < 0) || (known && year < 1980)) {
    date->packed = packDate(1980, 1, 1);
    time->packed = packTime(0, 0, 0);
  } else if (!known || year > 2107) {
    date->packed = packDate(2107, 12, 31);
    time->packed = packTime(23, 59, 58);
  } else {
    date->packed = packDate(year, parts.tm_mon + 1, parts.tm_mday);
    time->packed = packTime(parts.tm_hour, parts.tm_min, parts.tm_sec > 59 ? 59 : parts.tm_sec);
  }
}

unsigned long readOnlyBit(const struct stat& status) { return (status.st_mode & S_IWUSR) ? 0 : FILE_READONLY; }

// The entry's dates, size, read-only bit and identity from status; its other attributes stay.
void fillStatus(FILEFINDBUF3* buffer, const struct stat& status) {
  packLocalTime(status.st_mtim.tv_sec, &buffer->fdateLastWrite, &buffer->ftimeLastWrite);
  // Not kept, as on a FAT volume.
  buffer->fdateCreation.packed = buffer->fdateLastAccess.packed = 0;
  buffer->ftimeCreation.packed = buffer->ftimeLastAccess.packed = 0;
  const bool isDirectory = (buffer->attrFile & FILE_DIRECTORY) != 0;
  buffer->cbFile = isDirectory ? 0 : static_cast<std::uint64_t>(status.st_size);
  buffer->cbFileAlloc = isDirectory ? 0 : static_cast<std::uint64_t>(status.st_blocks) * 512;
  buffer->attrFile = (buffer->attrFile & ~FILE_READONLY) | readOnlyBit(status);
  buffer->identity = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino), true};
  buffer->statusRead = true;
}

void fillEntry(FILEFINDBUF3* buffer, const char* name, unsigned long attributes, const struct stat& status) {
  buffer->attrFile = attributes;
  fillStatus(buffer, status);
  const std::size_t length = std::strlen(name);  // the listing's names have at most NAME_MAX bytes
  buffer->cchName = static_cast<unsigned char>(length);
  std::memcpy(buffer->achName, name, length + 1);
}

// An entry of FIL_NAMES, whose status was not read.
void fillName(FILEFINDBUF3* buffer, const char* name, unsigned long attributes) {
  buffer->fdateCreation.packed = buffer->fdateLastAccess.packed = buffer->fdateLastWrite.packed = 0;
  buffer->ftimeCreation.packed = buffer->ftimeLastAccess.packed = buffer->ftimeLastWrite.packed = 0;
  buffer->cbFile = buffer->cbFileAlloc = 0;
  buffer->attrFile = attributes;
  buffer->identity = FileIdentity{};
  buffer->statusRead = false;
  const std::size_t length = std::strlen(name);
  buffer->cchName = static_cast<unsigned char>(length);
  std::memcpy(buffer->achName, name, length + 1);
}

// The directory's next entry as the file system lists it; null at the end or on a failure (errno
// then tells which: 0 at the end).
const dirent64* readEntry(Search& search) {
  if (search.next >= search.listed) {
    if (search.atEnd) {
      errno = 0;
      return nullptr;
    }
    // Without the memory to keep the whole listing, it is read as any other and not kept.
    if (search.wholeListing && search.capacity - search.listed < leastListingRoom) {
      const std::size_t capacity = search.capacity * 2;
      char* grown = static_cast<char*>(std::realloc(search.listing, capacity));
      if (grown != nullptr) {
        search.listing = grown;
        search.capacity = capacity;
      } else {
        search.wholeListing = false;
      }
    }
    const std::size_t at = search.wholeListing ? search.listed : 0;
    ssize_t got;
    do {
      got = getdents64(search.fd, search.listing + at, search.capacity - at);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) {
      if (got == 0) {
        errno = 0;
        search.atEnd = true;
      }
      return nullptr;
    }
    search.listed = at + static_cast<std::size_t>(got);
    search.next = at;
  }
  const auto* entry = reinterpret_cast<const dirent64*>(search.listing + search.next);
  search.next += entry->d_reclen;
  return entry;
}

// The next entry of the search that matches its mask and attributes, into buffer.
APIRET nextEntry(Search& search, FILEFINDBUF3* buffer) {
  const int dirFd = search.fd;
  buffer->search = static_cast<HDIR>(&search - searches) + 1;
  while (search.dotsLeft > 0) {
    const char* name = search.dotsLeft-- == 2 ? "." : "..";
    if ((search.attributes & FILE_DIRECTORY) == 0 || !maskMatches(search, name)) continue;
    // Both were read when the directory was opened.
    const struct stat& status = name[1] == '\0' ? search.directoryStatus : search.parentStatus;
    fillEntry(buffer, name, FILE_DIRECTORY | readOnlyBit(status), status);
    return NO_ERROR;
  }
  struct stat status;
  for (;;) {
    const dirent64* entry = readEntry(search);
    if (entry == nullptr) return errno == 0 ? ERROR_NO_MORE_FILES : codeOfErrno(errno);
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;

    // What can be decided without a system call comes first.
    const bool hidden = name[0] == '.';
    if (hidden && (search.attributes & FILE_HIDDEN) == 0) continue;
    if (entry->d_type == DT_DIR && (search.attributes & FILE_DIRECTORY) == 0) continue;
    if (entry->d_type != DT_DIR && entry->d_type != DT_REG && entry->d_type != DT_LNK &&
        entry->d_type != DT_UNKNOWN) {
      continue;
    }
    if (!maskMatches(search, name)) continue;

    unsigned long attributes;
    // A directory as listed: its status would tell the walk nothing it needs.
    if (search.namesOnly && entry->d_type == DT_DIR) {
      fillName(buffer, name, FILE_DIRECTORY | (hidden ? FILE_HIDDEN : 0));
      return NO_ERROR;
    }
    if ((search.namesOnly || search.listedOnly) && entry->d_type == DT_REG) {
      attributes = FILE_ARCHIVED | (hidden ? FILE_HIDDEN : 0);
      if ((attributes & selectingBits & ~search.attributes) != 0) continue;
      fillName(buffer, name, attributes);
      if (search.listedOnly) {
        buffer->identity = {static_cast<std::uint64_t>(search.directoryStatus.st_dev),
                            static_cast<std::uint64_t>(entry->d_ino), true};
      }
      return NO_ERROR;
    }
    // A link is followed at once: only one that leads to a regular file comes back.
    const bool link = entry->d_type == DT_LNK;
    if (fstatat(dirFd, name, &status, link ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
      if (link || errno == ENOENT) continue;  // dangling, a loop, or removed since readdir saw it
      return codeOfErrno(errno);
    }
    if (S_ISDIR(status.st_mode) && !link) {
      attributes = FILE_DIRECTORY;
    } else {
      if (S_ISLNK(status.st_mode) && fstatat(dirFd, name, &status, 0) != 0) continue;  // dangling or a loop
      if (!S_ISREG(status.st_mode)) continue;
      attributes = FILE_ARCHIVED;
    }
    if (hidden) attributes |= FILE_HIDDEN;
    attributes |= readOnlyBit(status);
    if ((attributes & selectingBits & ~search.attributes) != 0) continue;
    fillEntry(buffer, name, attributes, status);
    return NO_ERROR;
  }
}

Search* searchOf(HDIR handle) {
  if (handle == 0 || handle > maxSearches) return nullptr;
  Search& search = searches[handle - 1];
  return search.fd >= 0 && &search != kept ? &search : nullptr;
}

FileIdentity identityOf(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino), true};
}

// The directory at path, opened for the search, with its status and that of its "..", or -1 (errno
// tells why). A link in place of an entry of parent, or a directory that is none of its entries, is a
// path that is not found. A directory that may be listed but not searched gives names whose status
// cannot be read: its ".." cannot be looked up either.
int openDirectory(const char* path, const FileIdentity* parent, struct stat* status, struct stat* parentStatus) {
  const int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (parent != nullptr ? O_NOFOLLOW : 0));
  if (fd < 0) return -1;
  int error = 0;
  if (fstat(fd, status) != 0 || fstatat(fd, "..", parentStatus, AT_SYMLINK_NOFOLLOW) != 0) {
    error = errno;
  } else if (parent != nullptr && !sameFile(identityOf(*parentStatus), *parent)) {
    error = ENOENT;
  }
  if (error != 0) {
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

void closeSearch(Search& search) {
  close(search.fd);
  search.fd = -1;
  if (search.capacity > listingBufferSize) {
    std::free(search.listing);
    search.listing = nullptr;
    search.capacity = 0;
  }
}

void closeKept() {
  if (kept == nullptr) return;
  closeSearch(*kept);
  kept = nullptr;
}

// The kept search, when it listed the directory at path, an entry of parent, which is still there:
// the check a new open would make, without the open.
Search* takeKept(const char* path, const FileIdentity* parent) {
  Search* search = kept;
  kept = nullptr;
  if (search == nullptr) return nullptr;
  struct stat status;
  if (parent == nullptr || !sameFile(identityOf(search->parentStatus), *parent) ||
      fstatat(AT_FDCWD, path, &status, AT_SYMLINK_NOFOLLOW) != 0 ||
      !sameFile(identityOf(status), identityOf(search->directoryStatus))) {
    closeSearch(*search);
    return nullptr;
  }
  search->next = 0;
  search->wholeListing = false;
  return search;
}

}  // namespace

APIRET DosFindFirst(const char* spec, HDIR* handle, unsigned long attributes, FILEFINDBUF3* buffer,
                    unsigned long bufferSize, unsigned long* count, unsigned long infoLevel,
                    const FileIdentity* parentDirectory) {
  if (takeInjectedFailure()) return failCode.load();
  // One entry per call, whatever *count asks for; *count tells how many came.
  if (spec == nullptr || handle == nullptr || buffer == nullptr || count == nullptr) return ERROR_INVALID_PARAMETER;
  if (infoLevel != FIL_STANDARD && infoLevel != FIL_NAMES && infoLevel != FIL_LISTED) return ERROR_INVALID_LEVEL;
  if (bufferSize < sizeof(FILEFINDBUF3)) return ERROR_BUFFER_OVERFLOW;

  // The directory is everything before the last "/"; "/*.*" is the root, a bare mask the current directory.
  char directory[PATH_MAX];
  const char* slash = std::strrchr(spec, '/');
  const char* mask = slash != nullptr ? slash + 1 : spec;
  if (slash == nullptr) {
    std::strcpy(directory, ".");
  } else if (slash == spec) {
    std::strcpy(directory, "/");
  } else {
    const std::size_t length = static_cast<std::size_t>(slash - spec);
    if (length >= sizeof directory) return ERROR_FILENAME_EXCED_RANGE;
    std::memcpy(directory, spec, length);
    directory[length] = '\0';
  }
  const std::size_t maskLength = std::strlen(mask);
  if (maskLength > NAME_MAX) return ERROR_FILENAME_EXCED_RANGE;

  std::lock_guard<std::mutex> lock(tableMutex);
  Search* search = nullptr;
  if (*handle == HDIR_CREATE) {
    // A kept search is taken as it is: listed already, and searchable then.
    search = takeKept(directory, parentDirectory);
    for (std::size_t i = 0; search == nullptr && i < maxSearches; ++i) {
      if (searches[i].fd < 0) search = &searches[i];
    }
    if (search == nullptr) return ERROR_NO_MORE_SEARCH_HANDLES;
  } else {
    closeKept();
    search = searchOf(*handle);
    if (search == nullptr) return ERROR_INVALID_HANDLE;
    closeSearch(*search);
  }

  if (search->fd < 0) {
    if (search->listing == nullptr) {
      search->listing = static_cast<char*>(std::malloc(listingBufferSize));
      if (search->listing == nullptr) return ERROR_NOT_ENOUGH_MEMORY;
      search->capacity = listingBufferSize;
    }
    const int fd = openDirectory(directory, parentDirectory, &search->directoryStatus, &search->parentStatus);
    if (fd < 0) return codeOfErrno(errno);
    search->fd = fd;
    search->listed = search->next = 0;
    search->atEnd = false;
    search->wholeListing = infoLevel == FIL_NAMES && parentDirectory != nullptr;
  }
  search->attributes = attributes;
  search->namesOnly = infoLevel == FIL_NAMES;
  search->listedOnly = infoLevel == FIL_LISTED;
  search->dotsLeft = 2;
  search->maskLength = maskLength;
  std::memcpy(search->mask, mask, maskLength + 1);

  const APIRET code = nextEntry(*search, buffer);
  if (code != NO_ERROR) {
    closeSearch(*search);
    *count = 0;
    return code;
  }
  *handle = static_cast<HDIR>(search - searches) + 1;
  *count = 1;
  return NO_ERROR;
}

APIRET DosFindNext(HDIR handle, FILEFINDBUF3* buffer, unsigned long bufferSize, unsigned long* count) {
  if (directoryCallObserver) directoryCallObserver();
  if (takeInjectedFailure()) return failCode.load();
  if (buffer == nullptr || count == nullptr) return ERROR_INVALID_PARAMETER;
  if (bufferSize < sizeof(FILEFINDBUF3)) return ERROR_BUFFER_OVERFLOW;
  std::lock_guard<std::mutex> lock(tableMutex);
  closeKept();
  Search* search = searchOf(handle);
  if (search == nullptr) return ERROR_INVALID_HANDLE;
  const APIRET code = nextEntry(*search, buffer);
  *count = code == NO_ERROR ? 1 : 0;
  return code;
}

APIRET DosFindClose(HDIR handle) {
  std::lock_guard<std::mutex> lock(tableMutex);
  closeKept();
  Search* search = searchOf(handle);
  if (search == nullptr) return ERROR_INVALID_HANDLE;
  if (search->wholeListing && search->atEnd && search->next >= search->listed) {
    kept = search;
  } else {
    closeSearch(*search);
  }
  return NO_ERROR;
}

APIRET DosReadEntryStatus(FILEFINDBUF3* buffer) {
  if (buffer->statusRead) return NO_ERROR;
  std::lock_guard<std::mutex> lock(tableMutex);
  Search* search = searchOf(buffer->search);
  if (search == nullptr) return ERROR_INVALID_HANDLE;
  struct stat status;
  if (fstatat(search->fd, buffer->achName, &status, AT_SYMLINK_NOFOLLOW) != 0) return codeOfErrno(errno);
  const bool directory = (buffer->attrFile & FILE_DIRECTORY) != 0;
  if (!directory && S_ISLNK(status.st_mode) && fstatat(search->fd, buffer->achName, &status, 0) != 0) {
    return codeOfErrno(errno);
  }
  // No longer an entry of the kind that the search returned.
  if (directory ? !S_ISDIR(status.st_mode) : !S_ISREG(status.st_mode)) return ERROR_FILE_NOT_FOUND;
  fillStatus(buffer, status);
  return NO_ERROR;
}

TextFile* DosOpenEntry(const FILEFINDBUF3* buffer) {
  int directory;
  {
    std::lock_guard<std::mutex> lock(tableMutex);
    const Search* search = searchOf(buffer->search);
    if (search == nullptr) {
      errno = EBADF;
      return nullptr;
    }
    directory = search->fd;
  }
  // Opened outside the lock: only this search's own caller closes it.
  return textOpenIn(directory, buffer->achName, "r");
}

void DosTakeEntryStatus(FILEFINDBUF3* buffer, const FileStatusAtOpen& opened) {
  struct stat status {};
  status.st_mtim.tv_sec = static_cast<std::time_t>(opened.modified);
  status.st_size = static_cast<off_t>(opened.size);
  status.st_blocks = static_cast<blkcnt_t>(opened.blocks);
  status.st_mode = opened.ownerMayWrite ? S_IWUSR : 0;
  status.st_dev = static_cast<dev_t>(opened.identity.device);
  status.st_ino = static_cast<ino_t>(opened.identity.inode);
  fillStatus(buffer, status);
}

void failDirectoryCallForTest(unsigned n, APIRET code) {
  failCode.store(code);
  failCountdown.store(n);
}

void setDirectoryCallObserverForTest(std::function<void()> observer) { directoryCallObserver = std::move(observer); }
