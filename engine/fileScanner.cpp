#include "engine/fileScanner.h"

#include <cstring>

#include "app/programState.h"
#include "engine/directoryWalk.h"
#include "engine/pattern.h"
#include "engine/searchDriver.h"
#include "platform/textfile.h"

std::int32_t filesSearched = 0;
std::int32_t filesFound = 0;
TextFile* inputFile = nullptr;
std::int32_t fileReported = 0;
std::int32_t lineNumber = 0;
char lineBuffer[lineBufferSize];
char printLine[lineBufferSize];

namespace {

// Compared in this order, without regard to case.
constexpr const char* binaryExtensions[] = {".exe", ".dll", ".lib", ".ico", ".zip", ".gif",
                                            ".jpg", ".inf", ".hlp", ".obj", ".com", ".res"};

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (asciiLower(*a) != asciiLower(*b)) return false;
  }
  return *a == *b;
}

// The extension runs from the name's last "." to its end; a name without "." has none.
bool isKnownBinary(const char* name) {
  const char* extension = std::strrchr(name, '.');
  if (extension == nullptr) return false;
  for (const char* binary : binaryExtensions) {
    if (equalsIgnoringCase(extension, binary)) return true;
  }
  return false;
}

void writeFileLine(const char* fullPath) {
  const FDATE date = findBuffer.fdateLastWrite;
  const FTIME time = findBuffer.ftimeLastWrite;
  textPrintf(reportFile, "%d/%02d/%02d  %02d:%02d:%02d  %-11llu %s\n", static_cast<int>(date.year()),
             static_cast<int>(date.month()), static_cast<int>(date.day()), static_cast<int>(time.hours()),
             static_cast<int>(time.minutes()), static_cast<int>(time.twoSecs() * 2),
             static_cast<unsigned long long>(findBuffer.cbFile), fullPath);
}

}  // namespace

void scanFile(SearchWindow* window, const char* fullPath) {
  if (exeFlag != 0 && isKnownBinary(findBuffer.achName)) return;
  ++filesSearched;

  if (whereFlag != 0) {
    ++filesFound;
    writeFileLine(fullPath);
    return;
  }

  fileReported = 0;
  inputFile = textOpen(fullPath, "r");
  // The path may have come to lead elsewhere since the walk listed the file.
  if (inputFile != nullptr && findBuffer.identity.known && !sameFile(textIdentity(inputFile), findBuffer.identity)) {
    textClose(inputFile);
    inputFile = nullptr;
  }
  if (inputFile == nullptr) {
    textPrintf(reportFile, "Vesk: Unable to open %s.\n", fullPath);
    return;
  }

  lineNumber = 0;
  // A stop, or a report that can no longer be written, ends even a file that never ends.
  while (!searchMustEnd() && textGets(lineBuffer, static_cast<int>(lineBufferSize), inputFile) != nullptr) {
    // Both copies end at a NUL byte in the line, as the C string the read delivers does.
    const std::size_t length = std::strlen(lineBuffer);
    std::memcpy(printLine, lineBuffer, length + 1);
    if (caseFlag == 0) foldToUpper(lineBuffer);
    if (length > 0 && lineBuffer[length - 1] == '\n') lineBuffer[length - 1] = '\0';
    ++lineNumber;

    const bool matched = matchLine(lineBuffer);
    if (matched == (notFlag != 0)) continue;

    if (fileReported == 0) {
      fileReported = 1;
      if (nameFlag == 0) textPuts(reportFile, "\n---------------------------\n");
      ++filesFound;
      writeFileLine(fullPath);
    }
    // NAME mode writes the file line alone; nothing more can come of this file.
    if (nameFlag != 0) break;
    if (lineFlag != 0) {
      textPrintf(reportFile, "%d: %s", static_cast<int>(lineNumber), printLine);
    } else {
      textPuts(reportFile, printLine);
    }
  }

  textClose(inputFile);
  inputFile = nullptr;
  tickActivityIcon(window);
}
