// The search driver: one whole search, from the settings to the report in the display.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/directoryWalk.h"

struct TextFile;
class SearchWindow;

constexpr std::size_t patternBufferSize = 2048;
constexpr std::size_t maskBufferSize = pathBufferSize;

// The snapshot of the search strings, taken when a search starts and kept until the next one.
extern char patternBuffer[patternBufferSize];  // search_text; folded in place by the compile
extern char maskBuffer[maskBufferSize];        // file_mask
extern char pathBuffer[pathBufferSize];        // dir_text; the walk appends to it in place

// The report stream, shared with the file-name collection (one job at a time). Its file is
// reportFileName, or a name beside it when another program holds that one (platform/reportFile.h).
extern TextFile* reportFile;
constexpr const char reportFileName[] = "__tmp__";

// A report never grows past what the display takes in: a search that reaches this many bytes ends as
// one whose report could not be written whole. A test may lower it; 0 gives the display's limit back.
void setReportSizeLimitForTest(std::uint64_t limit);

// True once the running search must end early: a stop was requested, or the report stream has failed.
bool searchMustEnd();

// Local time of day when the running search started, in seconds since midnight.
extern long startTime;

// Runs one search on the worker thread and shows its report in the display. On return
// searchRunning is 0, the report file is closed and removed, and window->reportOpened tells whether
// it could be created.
void performSearch(SearchWindow* window);
