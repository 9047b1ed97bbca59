// The file scanner: one file found by the walk, filtered, counted, read line by line and matched;
// its block (separator, file line, reported lines) goes into the report.
#pragma once

#include <cstddef>
#include <cstdint>

struct TextFile;
class SearchWindow;

// One read takes at most lineBufferSize - 1 characters; a longer line arrives in pieces.
constexpr std::size_t lineBufferSize = 4096;

extern std::int32_t filesSearched;  // files that reached the scanner and passed the binary filter
extern std::int32_t filesFound;     // files reported
extern TextFile* inputFile;         // the file being read
extern std::int32_t fileReported;   // 1 once the current file's line has been written
extern std::int32_t lineNumber;     // lines read so far from the current file
extern char lineBuffer[lineBufferSize];  // the line as matched: folded unless caseFlag, no newline
extern char printLine[lineBufferSize];   // the line exactly as read, newline included

// Scans the file at fullPath, whose entry is the one findBuffer holds. Needs reportFile open and,
// unless whereFlag is on, a compiled pattern.
void scanFile(SearchWindow* window, const char* fullPath);
