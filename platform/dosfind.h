// Directory search with OS/2's calls and result codes, over opendir/readdir.
// Rules for which entries come back (and which never do) live here and in dosfind.cpp alone.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/fileIdentity.h"
#include "platform/textfile.h"

using APIRET = unsigned long;
using HDIR = unsigned long;

constexpr HDIR HDIR_CREATE = static_cast<HDIR>(-1);
constexpr unsigned long FIL_STANDARD = 1;
// Not one of OS/2's levels: as FIL_STANDARD, but a regular file or a directory that the directory
// listing shows as one comes with name and attributes alone: no dates, size, read-only bit or
// identity. Its status is not read, which a search that only looks for directories to enter does not
// need. "." and ".." come with theirs.
constexpr unsigned long FIL_NAMES = 0x8001;

// Not one of OS/2's levels: as FIL_STANDARD, but a regular file that the directory listing shows as
// one comes with its name, attributes other than read-only, and its identity as listed; its dates,
// size and read-only bit are read only when asked for (DosReadEntryStatus), or taken from the file
// once it is opened (DosTakeEntryStatus). Its status is then read once, where it is used.
constexpr unsigned long FIL_LISTED = 0x8002;

constexpr unsigned long FILE_READONLY = 0x01;
constexpr unsigned long FILE_HIDDEN = 0x02;
constexpr unsigned long FILE_SYSTEM = 0x04;
constexpr unsigned long FILE_DIRECTORY = 0x10;
constexpr unsigned long FILE_ARCHIVED = 0x20;

constexpr APIRET NO_ERROR = 0;
constexpr APIRET ERROR_FILE_NOT_FOUND = 2;
constexpr APIRET ERROR_PATH_NOT_FOUND = 3;
constexpr APIRET ERROR_TOO_MANY_OPEN_FILES = 4;
constexpr APIRET ERROR_ACCESS_DENIED = 5;
constexpr APIRET ERROR_INVALID_HANDLE = 6;
constexpr APIRET ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr APIRET ERROR_NO_MORE_FILES = 18;
constexpr APIRET ERROR_GEN_FAILURE = 31;
constexpr APIRET ERROR_INVALID_PARAMETER = 87;
constexpr APIRET ERROR_BUFFER_OVERFLOW = 111;
constexpr APIRET ERROR_NO_MORE_SEARCH_HANDLES = 113;
constexpr APIRET ERROR_INVALID_LEVEL = 124;
constexpr APIRET ERROR_FILENAME_EXCED_RANGE = 206;

// Packed FAT date and time, local time.
struct FDATE {
  std::uint16_t packed;  // bits 0-4 day, 5-8 month, 9-15 year - 1980
  unsigned day() const { return packed & 0x1F; }
  unsigned month() const { return (packed >> 5) & 0x0F; }
  unsigned year() const { return 1980 + (packed >> 9); }
};
struct FTIME {
  std::uint16_t packed;  // bits 0-4 seconds / 2, 5-10 minutes, 11-15 hours
  unsigned twoSecs() const { return packed & 0x1F; }
  unsigned minutes() const { return (packed >> 5) & 0x3F; }
  unsigned hours() const { return packed >> 11; }
};

// One directory entry (the standard information level).
struct FILEFINDBUF3 {
  FDATE fdateCreation;
  FTIME ftimeCreation;
  FDATE fdateLastAccess;
  FTIME ftimeLastAccess;
  FDATE fdateLastWrite;
  FTIME ftimeLastWrite;
  std::uint64_t cbFile;  // 64-bit: a 32-bit size would misreport files of 4 GiB and more
  std::uint64_t cbFileAlloc;
  unsigned long attrFile;
  unsigned char cchName;
  char achName[256];
  FileIdentity identity;  // the directory itself; for a file, the file a link leads to
  bool statusRead;  // false: dates, size and read-only bit not read yet (FIL_NAMES, FIL_LISTED)
  HDIR search;  // the search that returned the entry
};

// spec: a directory path, "/" and a wild-card mask ("*" any run, "?" one character,
// case-insensitive; "*.*" matches every name); without "/" the current directory. attributes: an
// entry is returned only when each of its directory, hidden and system bits is in the mask;
// read-only and archived never keep an entry out. Fifos, sockets, devices, dangling links and links
// to directories are never returned. "." and ".." come first, as directories that are not hidden.
// *handle HDIR_CREATE asks for a new handle, an open handle is reused; *handle is set only on 0.
// With parentDirectory, the directory is opened without following a link and must be an entry of
// parentDirectory: its ".." is that directory. Otherwise the result is ERROR_PATH_NOT_FOUND.
APIRET DosFindFirst(const char* spec, HDIR* handle, unsigned long attributes, FILEFINDBUF3* buffer,
                    unsigned long bufferSize, unsigned long* count, unsigned long infoLevel,
                    const FileIdentity* parentDirectory = nullptr);
APIRET DosFindNext(HDIR handle, FILEFINDBUF3* buffer, unsigned long bufferSize, unsigned long* count);
APIRET DosFindClose(HDIR handle);

// An entry whose status is not read yet gets it, while the search that returned it is open: 0, or
// the code of the failure (ERROR_FILE_NOT_FOUND when the name no longer leads to a regular file, or
// to a directory for a directory's entry).
// An entry whose status is read is left as it is.
APIRET DosReadEntryStatus(FILEFINDBUF3* buffer);
// The file of an entry that a search still open returned, opened for reading as textOpen opens
// it: the entry's name in the directory that the search holds open, whatever the directory's path
// leads to by now. Null when the search is closed (errno EBADF) or the open fails (errno tells why).
TextFile* DosOpenEntry(const FILEFINDBUF3* buffer);
// An entry whose status is not read yet gets it from the file that it names, opened.
void DosTakeEntryStatus(FILEFINDBUF3* buffer, const FileStatusAtOpen& opened);

// Tests only: the n-th DosFindFirst or DosFindNext call from now fails with code; n = 0 disarms.
void failDirectoryCallForTest(unsigned n, APIRET code);

// Tests only: observer runs at the start of every DosFindNext, on the calling thread; an empty
// function removes it.
void setDirectoryCallObserverForTest(std::function<void()> observer);
