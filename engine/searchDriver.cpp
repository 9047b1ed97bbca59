#include "engine/searchDriver.h"

#include <cstdint>
#include <cstring>

#include "app/SearchWindow.h"
#include "app/programState.h"
#include "engine/fileScanner.h"
#include "engine/pattern.h"
#include "platform/IDate.h"
#include "platform/ITime.h"
#include "platform/clock.h"
#include "platform/textfile.h"
#include "res/amle.h"

char patternBuffer[patternBufferSize];
char maskBuffer[maskBufferSize];
char pathBuffer[pathBufferSize];
TextFile* reportFile = nullptr;
long startTime = 0;

namespace {

constexpr long secondsPerDay = 86400;

long secondsSinceMidnight(const LocalTime& time) {
  return (time.hour * 3600L + time.minute * 60L + time.second) % secondsPerDay;
}

// Copies value into buffer when it has at most limit characters. A longer value is never cut:
// the buffer is left empty and the search refuses to run.
bool takeSnapshot(char* buffer, std::size_t limit, const IString& value) {
  const std::size_t length = std::strlen(value.c_str());
  if (length > limit) {
    buffer[0] = '\0';
    return false;
  }
  std::memcpy(buffer, value.c_str(), length + 1);
  return true;
}

void writeHeader(const char* pattern, const char* path, const char* mask) {
  if (whereFlag == 0) {
    textPrintf(reportFile, "\nSearching for \"%s\"\n", pattern);
  } else {
    textPuts(reportFile, "\n");
  }
  textPrintf(reportFile, "Searching in \"%s\"\n", path);
  textPrintf(reportFile, "Using file mask \"%s\"\n", mask);
  if (exeFlag != 0) textPuts(reportFile, "Skipping known binary files\n");
  if (lessFlag != 0) textPrintf(reportFile, "Searching files %d days old or less\n", static_cast<int>(daysOld));
  if (moreFlag != 0) textPrintf(reportFile, "Searching files more than %d days old\n", static_cast<int>(daysOld));
  textPuts(reportFile, "\n");
}

void writeFooter() {
  textPrintf(reportFile, "\nSearched %d files and found %d files\n", static_cast<int>(filesSearched),
             static_cast<int>(filesFound));
  long elapsed = secondsSinceMidnight(currentLocalTime()) - startTime;
  if (elapsed < 0) elapsed += secondsPerDay;  // ran past midnight
  textPrintf(reportFile, "Search started at %s and took %s\n", ITime(startTime).asString("%X").c_str(),
             ITime(elapsed).asString("%X").c_str());
}

// The ending after a refused snapshot or a failed compile: the report is inserted as it stands.
void showEarlyReport(SearchWindow* window, bool appendBlankLine) {
  textFlush(reportFile);
  textClose(reportFile);
  reportFile = nullptr;
  if (appendBlankLine) {
    appendDisplayLine(window->display, " ", IMultiLineEdit::cfText);
  } else {
    setDisplayCursor(window->display, 0);
  }
  window->display.importFromFile(reportFileName, IMultiLineEdit::cfText);
  searchRunning = 0;
  removeFile(reportFileName);
}

void showReport(SearchWindow* window) {
  textFlush(reportFile);
  textClose(reportFile);
  reportFile = nullptr;
  // Read again here: the mark may have changed since the job began.
  const bool keepPastResults = isMenuItemChecked(window->menuBar, MI_KEEP_RESULTS);
  holdDisplayRefresh(window->display);
  if (!keepPastResults) clearDisplay(window->display);
  setDisplayCursor(window->display, 0);
  window->display.importFromFile(reportFileName, IMultiLineEdit::cfText);
  searchRunning = 0;
  removeFile(reportFileName);
  releaseDisplayRefresh(window->display, true);
}

}  // namespace

void performSearch(SearchWindow* window) {
  tickCount = 0;
  filesSearched = 0;
  filesFound = 0;

  const LocalTime date = currentLocalTime();
  today = dayNumber(date.year, date.dayOfYear + 1);
  startTime = secondsSinceMidnight(currentLocalTime());

  // Files-only mode never uses the pattern, so only there a pattern of any length is no obstacle.
  const bool patternFits = takeSnapshot(patternBuffer, patternBufferSize - 1, search_text) || whereFlag != 0;
  const bool maskFits = takeSnapshot(maskBuffer, maskBufferSize - 1, file_mask);
  const bool pathFits = takeSnapshot(pathBuffer, maxWalkPathLength, dir_text);

  reportFile = textOpen(reportFileName, "w");
  if (reportFile == nullptr) {
    window->reportOpened = false;
    searchRunning = 0;
    return;
  }
  window->reportOpened = true;

  if (!patternFits || !maskFits || !pathFits) {
    // The header shows the settings in full; the search does not run on a cut value.
    writeHeader(search_text.c_str(), dir_text.c_str(), file_mask.c_str());
    if (!patternFits) {
      textPrintf(reportFile, "Search pattern too long: more than %zu characters\n", patternBufferSize - 1);
    }
    if (!maskFits) textPrintf(reportFile, "File mask too long: more than %zu characters\n", maskBufferSize - 1);
    if (!pathFits) textPrintf(reportFile, "Search path too long: more than %zu characters\n", maxWalkPathLength);
    showEarlyReport(window, false);
    return;
  }

  writeHeader(patternBuffer, pathBuffer, maskBuffer);

  if (whereFlag == 0) {
    const CompileResult result = compilePattern(patternBuffer);
    if (result != CompileResult::ok) {
      textPuts(reportFile, compileFailureText(result));
      showEarlyReport(window, result == CompileResult::memory1 || result == CompileResult::memory2);
      return;
    }
  }

  walkDirectory(window, pathBuffer);
  writeFooter();
  showReport(window);
}
