// The file scanner: one file found by the walk, filtered, counted, read line by line and matched;
// its block (separator, file line, reported lines) goes into the report.
#pragma once

#include <cstddef>
#include <cstdint>

struct TextFile;
class SearchWindow;

// A line of more than lineBufferSize - 1 characters arrives in pieces of that many; each piece is a
// line of its own for numbering, matching and reporting.
constexpr std::size_t lineBufferSize = 4096;
// A file is read in blocks of this many bytes.
constexpr std::size_t readBlockSize = std::size_t{1} << 20;

extern std::int32_t filesSearched;  // files that reached the scanner and passed the binary filter
extern std::int32_t filesFound;     // files reported
extern TextFile* inputFile;         // the file being read
extern std::int32_t fileReported;   // 1 once the current file's line has been written
extern std::int32_t lineNumber;     // lines read so far from the current file

// Scans the file at fullPath, whose entry is the one findBuffer holds. Needs reportFile open and,
// unless whereFlag is on, a compiled pattern.
void scanFile(SearchWindow* window, const char* fullPath);

// Tests only: true makes every file go line by line, as when no literal can pick the lines out.
void scanLineByLineForTest(bool on);
