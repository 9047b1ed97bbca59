#include "engine/directoryWalk.h"

#include <cstring>

#include "app/SearchWindow.h"
#include "app/programState.h"
#include "engine/fileScanner.h"
#include "engine/searchDriver.h"
#include "platform/IDate.h"
#include "platform/reportFile.h"
#include "platform/textfile.h"
#include "res/amle.h"

FILEFINDBUF3 findBuffer;
std::int32_t tickCount = 0;
std::int32_t tickState = 0;

namespace {

// Every directory that is neither hidden nor system; the files that come with them are passed over.
constexpr unsigned long subdirectoryPass = FILE_DIRECTORY | FILE_READONLY;
// Every file, whatever its attributes; no directory.
constexpr unsigned long filePass = FILE_ARCHIVED | FILE_SYSTEM | FILE_HIDDEN | FILE_READONLY;

constexpr char allEntries[] = "*.*";
constexpr std::size_t allEntriesLength = sizeof allEntries - 1;
// The longest text a level's buffer holds: a file search specification or a file's full path.
constexpr std::size_t maxBufferText = pathBufferSize - 1;

struct ErrorName {
  std::uint16_t code;
  const char* text;
};
constexpr ErrorName errorNames[] = {
    {2, "\nERROR_FILE_NOT_FOUND:\n"},
    {3, "\nERROR_PATH_NOT_FOUND:\n"},
    {6, "\nERROR_INVALID_HANDLE:\n"},
    {18, "\nERROR_NO_MORE_FILES:\n"},
    {26, "\nERROR_NOT_DOS_DISK :\n"},
    {87, "\nERROR_INVALID_PARAMETER :\n"},
    {108, "\nERROR_DRIVE_LOCKED :\n"},
    {111, "\nERROR_BUFFER_OVERFLOW :\n"},
    {113, "\nERROR_NO_MORE_SEARCH_HANDLES :\n"},
    {206, "\nERROR_FILENAME_EXCED_RANGE :\n"},
    {208, "\nERROR_META_EXPANSION_TOO_LONG :\n"},
    {254, "\nERROR_INVALID_EA_NAME :\n"},
    {255, "\nERROR_EA_LIST_INCONSISTENT :\n"},
    {275, "\nERROR_EAS_DIDNT_FIT :\n"},
};

bool isFailure(std::uint16_t code) { return code != NO_ERROR && code != ERROR_NO_MORE_FILES; }

// Only the low 16 bits of a result code count.
// level: FIL_NAMES where only names and kinds are wanted, FIL_LISTED where a file's status is read
// only when used.
// parent: the directory whose listing gave the directory searched; null for the top of the walk,
// which may be reached through a link.
std::uint16_t findFirst(const char* searchSpec, HDIR* handle, unsigned long attributes, unsigned long level,
                        const FileIdentity* parent) {
  *handle = HDIR_CREATE;
  unsigned long count = 1;
  return static_cast<std::uint16_t>(DosFindFirst(searchSpec, handle, attributes, &findBuffer, sizeof findBuffer,
                                                 &count, level, parent));
}

std::uint16_t findNext(HDIR handle) {
  unsigned long count = 1;
  return static_cast<std::uint16_t>(DosFindNext(handle, &findBuffer, sizeof findBuffer, &count));
}

void reportFailure(const char* heading, std::uint16_t code) {
  textPuts(reportFile, heading);
  reportDosError(code);
}

// Builds the first headLength characters of head followed by tail in buffer (pathBufferSize bytes),
// when the result has at most limit characters; otherwise writes the report line that says what was
// left out, and leaves buffer alone.
bool joinPath(char* buffer, const char* head, std::size_t headLength, const char* tail, std::size_t limit,
              const char* whatIsLeftOut) {
  const std::size_t tailLength = std::strlen(tail);
  if (headLength + tailLength > limit) {
    textPrintf(reportFile, "\nPath longer than %zu characters, %s not searched: %.*s%s\n", limit, whatIsLeftOut,
               static_cast<int>(headLength), head, tail);
    return false;
  }
  std::memmove(buffer, head, headLength);
  std::memcpy(buffer + headLength, tail, tailLength + 1);
  return true;
}

// The entry in findBuffer, by its last-write date against today and daysOld. A file gone since it
// was listed does not pass.
bool passesAgeFilter() {
  if (DosReadEntryStatus(&findBuffer) != NO_ERROR) return false;
  const FDATE date = findBuffer.fdateLastWrite;
  const long age = today - dayNumber(static_cast<int>(date.month()), static_cast<int>(date.day()),
                                     static_cast<int>(date.year()));
  return (lessFlag != 0 && age <= daysOld) || (moreFlag != 0 && age > daysOld);
}

// The report stream's own file is never searched: the tree may hold the current directory.
bool isReportFile() { return sameFile(findBuffer.identity, textIdentity(reportFile)); }

// The names a job gives its report: reportFileName, or that name, "." and a process id.
bool hasReportName(const char* name) {
  constexpr std::size_t baseLength = sizeof reportFileName - 1;
  if (std::strncmp(name, reportFileName, baseLength) != 0) return false;
  if (name[baseLength] == '\0') return true;
  if (name[baseLength] != '.' || name[baseLength + 1] == '\0') return false;
  for (const char* digit = name + baseLength + 1; *digit != '\0'; ++digit) {
    if (*digit < '0' || *digit > '9') return false;
  }
  return true;
}

int walkLevel(SearchWindow* window, char* path, const FileIdentity* parent);

}  // namespace

int walkDirectory(SearchWindow* window, char* path) { return walkLevel(window, path, nullptr); }

namespace {

int walkLevel(SearchWindow* window, char* path, const FileIdentity* parent) {
  tickState = 0;

  std::size_t length = std::strlen(path);
  if (length > maxWalkPathLength) {
    textPrintf(reportFile, "\nPath longer than %zu characters, directory not searched: %s\n", maxWalkPathLength,
               path);
    return ERROR_FILENAME_EXCED_RANGE;
  }
  // The search specification of all entries; cutting "*.*" off again leaves the directory's path
  // with its separator, the head of every path built below.
  if (length == 0 || path[length - 1] != '/') path[length++] = '/';
  std::memcpy(path + length, allEntries, allEntriesLength + 1);
  const std::size_t directoryLength = length;

  char own[pathBufferSize];
  HDIR handle = HDIR_CREATE;
  std::uint16_t code = NO_ERROR;

  if (dirFlag != 0) {
    // This pass wants no entry's status: only names and kinds, and the directory's own identity,
    // which its "." gives and its sub-directories are checked against.
    FileIdentity self;
    code = findFirst(path, &handle, subdirectoryPass, FIL_NAMES, parent);
    if (isFailure(code)) {
      reportFailure("\nError during directory search - DosFindFirst\n", code);
      return code;
    }
    while (code == NO_ERROR) {
      const char* name = findBuffer.achName;
      if (std::strcmp(name, ".") == 0) {
        self = findBuffer.identity;
      } else if (std::strcmp(name, "..") != 0) {
        if (searchMustEnd()) {
          DosFindClose(handle);
          return 0;
        }
        if ((findBuffer.attrFile & FILE_DIRECTORY) != 0 &&
            joinPath(own, path, directoryLength, name, maxWalkPathLength, "directory")) {
          walkLevel(window, own, &self);
        }
      }
      code = findNext(handle);
      tickActivityIcon(window);
    }
    DosFindClose(handle);
    if (isFailure(code)) {
      reportFailure("\nError during directory search - DosFindNext\n", code);
      return code;
    }
  }

  if (searchMustEnd()) return 0;

  if (!joinPath(own, path, directoryLength, maskBuffer, maxBufferText, "files")) return ERROR_FILENAME_EXCED_RANGE;
  // A file's status is read where it is used: by the age filter, or from the file once opened.
  code = findFirst(own, &handle, filePass, FIL_LISTED, parent);
  if (isFailure(code)) reportFailure("\nError during file search - DosFindFirst\n", code);
  if (code != NO_ERROR) return code;

  path[directoryLength] = '\0';
  while (code == NO_ERROR) {
    const bool ageFilterOn = lessFlag != 0 || moreFlag != 0;
    // Another copy of the program started here writes its report into this tree as it is read:
    // a report that a job holds is never read, so copies never feed each other.
    if (!isReportFile() && (!ageFilterOn || passesAgeFilter()) &&
        joinPath(own, path, directoryLength, findBuffer.achName, maxBufferText, "file") &&
        !(hasReportName(findBuffer.achName) && isLiveReportFile(own))) {
      scanFile(window, own);
    }
    code = findNext(handle);
    if (isFailure(code)) reportFailure("\nError during file search - DosFindNext\n", code);
    if (searchMustEnd()) {
      DosFindClose(handle);
      return 0;
    }
    tickActivityIcon(window);
  }

  const std::uint16_t closeCode = static_cast<std::uint16_t>(DosFindClose(handle));
  if (isFailure(closeCode)) reportFailure("\nError during DosFindClose \n", closeCode);
  return 0;
}

}  // namespace

void reportDosError(std::uint16_t code) {
  for (const ErrorName& name : errorNames) {
    if (name.code == code) {
      textPuts(reportFile, name.text);
      return;
    }
  }
  textPrintf(reportFile, "\n Unknown error %i :\n", static_cast<int>(code));
}

void tickActivityIcon(SearchWindow* window) {
  // Wraps rather than overflows in a search of more than 2^31 ticks.
  tickCount = static_cast<std::int32_t>(static_cast<std::uint32_t>(tickCount) + 1u);
  if (tickCount % 40 != 0) return;
  if (tickState == 1) {
    setFrameIcon(*window, ICON_ACTIVE);
    tickState = 0;
  } else {
    setFrameIcon(*window, ICON_MAIN);
    tickState = 1;
  }
}
