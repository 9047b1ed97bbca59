#include "engine/searchDriver.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "app/SearchWindow.h"
#include "app/programState.h"
#include "engine/fileScanner.h"
#include "engine/pattern.h"
#include "platform/IDate.h"
#include "platform/ITime.h"
#include "platform/ITitle.h"
#include "platform/clock.h"
#include "platform/reportFile.h"
#include "platform/textfile.h"
#include "res/amle.h"

char patternBuffer[patternBufferSize];
char maskBuffer[maskBufferSize];
char pathBuffer[pathBufferSize];
TextFile* reportFile = nullptr;
long startTime = 0;

namespace {

constexpr long secondsPerDay = 86400;

std::uint64_t reportSizeLimit = IMultiLineEdit::maxFileBytes;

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

// Flushes and closes the report stream: 0, or the errno of the first write, flush or close that
// failed.
int closeReport() {
  textFlush(reportFile);
  int error = textError(reportFile);
  if (textClose(reportFile) != 0 && error == 0) error = errno;
  reportFile = nullptr;
  return error;
}

// After the report has gone into the display: a report that could not be written whole says so in a
// line behind what was written, and in the title.
void markIncomplete(SearchWindow* window, int error) {
  if (error == 0) return;
  char line[256];
  std::snprintf(line, sizeof line, "Report incomplete: %s", std::strerror(error));
  insertDisplayLine(window->display, line);
  setTitleViewText(window->windowTitle, STR_REPORT_INCOMPLETE);
}

// The ending after a refused snapshot or a failed compile: the report is inserted as it stands.
void showEarlyReport(SearchWindow* window, bool appendBlankLine) {
  const int error = closeReport();
  if (appendBlankLine) {
    appendDisplayLine(window->display, " ", IMultiLineEdit::cfText);
  } else {
    setDisplayCursor(window->display, 0);
  }
  window->display.importFromDescriptor(openHeldReport(), IMultiLineEdit::cfText);
  markIncomplete(window, error);
  searchRunning = 0;
  releaseReportFile();
}

void showReport(SearchWindow* window) {
  const int error = closeReport();
  // Read again here: the mark may have changed since the job began.
  const bool keepPastResults = isMenuItemChecked(window->menuBar, MI_KEEP_RESULTS);
  holdDisplayRefresh(window->display);
  if (!keepPastResults) clearDisplay(window->display);
  setDisplayCursor(window->display, 0);
  window->display.importFromDescriptor(openHeldReport(), IMultiLineEdit::cfText);
  markIncomplete(window, error);
  searchRunning = 0;
  releaseReportFile();
  releaseDisplayRefresh(window->display, true);
}

}  // namespace

void setReportSizeLimitForTest(std::uint64_t limit) {
  reportSizeLimit = limit != 0 ? limit : IMultiLineEdit::maxFileBytes;
}

bool searchMustEnd() { return stopRequested != 0 || (reportFile != nullptr && textError(reportFile) != 0); }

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

  reportFile = createReportFile(reportFileName);
  if (reportFile == nullptr) {
    window->reportOpened = false;
    searchRunning = 0;
    return;
  }
  textLimitSize(reportFile, reportSizeLimit);
  window->reportOpened = true;

  // A mask names the files of each directory; one with a "/" would pair one file's entry with
  // another's path.
  const bool maskIsName = std::strchr(file_mask.c_str(), '/') == nullptr;

  if (!patternFits || !maskFits || !pathFits || !maskIsName) {
    // The header shows the settings in full; the search does not run on a cut value.
    writeHeader(search_text.c_str(), dir_text.c_str(), file_mask.c_str());
    if (!patternFits) {
      textPrintf(reportFile, "Search pattern too long: more than %zu characters\n", patternBufferSize - 1);
    }
    if (!maskFits) textPrintf(reportFile, "File mask too long: more than %zu characters\n", maskBufferSize - 1);
    if (!maskIsName) textPuts(reportFile, "File mask may not hold \"/\": it names files, not directories\n");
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
