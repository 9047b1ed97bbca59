#include "engine/fileScanner.h"

#include <charconv>
#include <cstring>

#include "app/programState.h"
#include "engine/directoryWalk.h"
#include "engine/pattern.h"
#include "engine/searchDriver.h"
#include "platform/dosfind.h"
#include "platform/textfile.h"

std::int32_t filesSearched = 0;
std::int32_t filesFound = 0;
TextFile* inputFile = nullptr;
std::int32_t fileReported = 0;
std::int32_t lineNumber = 0;

namespace {

// A file is read in blocks; the lines that can match are picked out of a block by the pattern's
// literal, and the lines between them are only counted.
constexpr std::size_t pieceLimit = lineBufferSize - 1;
constexpr std::size_t blockSize = readBlockSize;
// The piece left incomplete by the last read (shorter than pieceLimit), the read, and a spare byte
// for the NUL that ends a piece while it is matched.
constexpr std::size_t blockCapacity = pieceLimit + blockSize + 1;
char block[blockCapacity];
// The line as matched when caseFlag is 0: folded to upper case, ended by a NUL.
char lineBuffer[lineBufferSize];

bool lineByLine = false;

// The required literal of the pattern as a scan looks for it: its rare byte in both cases when the
// search is folded, in the file's bytes as they stand.
struct Literal {
  const char* text;
  std::size_t length;
  std::size_t rare;
  char rareByte;
  char otherCase;  // rareByte's lower case in a folded search; else rareByte itself
};

Literal literalOf(const RequiredLiteral& required) {
  const char rareByte = required.text[required.rare];
  const bool letter = rareByte >= 'A' && rareByte <= 'Z';
  return Literal{required.text, required.length, required.rare, rareByte,
                 caseFlag == 0 && letter ? static_cast<char>(rareByte - 'A' + 'a') : rareByte};
}

char folded(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool holdsLiteral(const char* candidate, const Literal& literal) {
  if (caseFlag != 0) return std::memcmp(candidate, literal.text, literal.length) == 0;
  for (std::size_t i = 0; i < literal.length; ++i) {
    if (folded(candidate[i]) != literal.text[i]) return false;
  }
  return true;
}

// What the last search for one byte found: it looked at [from, end] and found hit, or nothing
// (null). A later search that begins inside that span takes the answer over, so a byte that is rare
// or absent in a block is never looked for again line by line.
struct ByteSearch {
  const char* from = nullptr;
  const char* end = nullptr;
  const char* hit = nullptr;
};

// The first byte at or after at and at most last; null when there is none.
const char* nextByte(ByteSearch& known, const char* at, const char* last, char byte) {
  if (at > last) return nullptr;
  const char* searchFrom = at;
  if (known.from != nullptr && at >= known.from) {
    if (known.hit != nullptr && at <= known.hit) return known.hit <= last ? known.hit : nullptr;
    if (known.hit == nullptr && at <= known.end + 1) {
      if (last <= known.end) return nullptr;
      searchFrom = known.end + 1;
    }
  }
  const std::size_t length = static_cast<std::size_t>(last - searchFrom) + 1;
  const char* hit = static_cast<const char*>(std::memchr(searchFrom, byte, length));
  known = ByteSearch{at, last, hit};
  return hit;
}

// The searches of both cases of the literal's rare byte within one block's text.
struct LiteralSearch {
  ByteSearch one;
  ByteSearch other;
};

// Where the literal first begins in text[from, to); to when it does not occur. searches must
// be forgotten (reset) whenever the text before to changes.
std::size_t findLiteral(const char* text, std::size_t from, std::size_t to, const Literal& literal,
                        LiteralSearch& searches) {
  if (to - from < literal.length) return to;
  const char* const lastRare = text + to - literal.length + literal.rare;  // the rare byte of the last start
  const bool bothCases = literal.otherCase != literal.rareByte;
  const char* first = text + from + literal.rare;
  const char* one = nextByte(searches.one, first, lastRare, literal.rareByte);
  const char* other = bothCases ? nextByte(searches.other, first, lastRare, literal.otherCase) : nullptr;
  while (one != nullptr || other != nullptr) {
    const bool takeOne = other == nullptr || (one != nullptr && one < other);
    const char* hit = takeOne ? one : other;
    const char* candidate = hit - literal.rare;
    if (holdsLiteral(candidate, literal)) return static_cast<std::size_t>(candidate - text);
    if (takeOne) {
      one = nextByte(searches.one, hit + 1, lastRare, literal.rareByte);
    } else {
      other = nextByte(searches.other, hit + 1, lastRare, literal.otherCase);
    }
  }
  return to;
}

// Newlines are counted a run of this many bytes at a time, far fewer than a piece: where each run
// holds a newline, no line is longer than two runs, so each newline ends one piece.
constexpr std::size_t newlineRun = 128;

// A count that fits in a byte keeps this loop on vector registers.
std::uint8_t newlinesIn(const char* run) {
  std::uint8_t count = 0;
  for (std::size_t i = 0; i < newlineRun; ++i) count += run[i] == '\n';
  return count;
}

// Counts the pieces of text[from, to) into lineNumber; a piece begins at to.
void countPieces(const char* text, std::size_t from, std::size_t to) {
  while (from < to) {
    std::size_t at = from;
    for (std::uint8_t found; to - at >= newlineRun && (found = newlinesIn(text + at)) != 0; at += newlineRun) {
      lineNumber += found;
    }
    if (at != from) {
      // The line after the last newline counted is counted below, as one that may be long.
      from = at;
      while (text[from - 1] != '\n') --from;
      if (from == to) return;
    }
    const char* newline = static_cast<const char*>(std::memchr(text + from, '\n', to - from));
    const std::size_t lineEnd = newline != nullptr ? static_cast<std::size_t>(newline - text) + 1 : to;
    const std::size_t length = lineEnd - from;
    lineNumber += length <= pieceLimit ? 1 : static_cast<std::int32_t>((length + pieceLimit - 1) / pieceLimit);
    from = lineEnd;
  }
}

// The end of the piece that begins at from: after its newline, or pieceLimit bytes on, or at the
// end of the file; from when the piece is not complete before the next read.
std::size_t pieceEnd(const char* text, std::size_t from, std::size_t filled, bool atEnd) {
  const std::size_t limit = filled - from < pieceLimit ? filled : from + pieceLimit;
  const char* newline = static_cast<const char*>(std::memchr(text + from, '\n', limit - from));
  if (newline != nullptr) return static_cast<std::size_t>(newline - text) + 1;
  if (limit - from == pieceLimit || atEnd) return limit;
  return from;
}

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
  if (!findBuffer.statusRead && inputFile != nullptr) DosTakeEntryStatus(&findBuffer, textStatusAtOpen(inputFile));
  const FDATE date = findBuffer.fdateLastWrite;
  const FTIME time = findBuffer.ftimeLastWrite;
  textPrintf(reportFile, "%d/%02d/%02d  %02d:%02d:%02d  %-11llu %s\n", static_cast<int>(date.year()),
             static_cast<int>(date.month()), static_cast<int>(date.day()), static_cast<int>(time.hours()),
             static_cast<int>(time.minutes()), static_cast<int>(time.twoSecs() * 2),
             static_cast<unsigned long long>(findBuffer.cbFile), fullPath);
}

// Matches the piece block[begin, end) and reports it when it is to be reported. False when nothing
// more can come of the file (NAME mode).
bool handlePiece(std::size_t begin, std::size_t end, const char* fullPath) {
  ++lineNumber;
  // The line as matched ends before its newline, or at a NUL byte before that.
  const std::size_t matchedEnd = block[end - 1] == '\n' ? end - 1 : end;
  bool matched;
  if (caseFlag == 0) {
    foldToUpper(block + begin, lineBuffer, matchedEnd - begin);
    lineBuffer[matchedEnd - begin] = '\0';
    matched = matchLine(lineBuffer);
  } else {
    const char kept = block[matchedEnd];
    block[matchedEnd] = '\0';
    matched = matchLine(block + begin);
    block[matchedEnd] = kept;
  }
  if (matched == (notFlag != 0)) return true;

  if (fileReported == 0) {
    fileReported = 1;
    if (nameFlag == 0) textPuts(reportFile, "\n---------------------------\n");
    ++filesFound;
    writeFileLine(fullPath);
  }
  // NAME mode writes the file line alone; nothing more can come of this file.
  if (nameFlag != 0) return false;
  if (lineFlag != 0) {
    char number[16];
    char* numberEnd = std::to_chars(number, number + sizeof number - 2, lineNumber).ptr;
    *numberEnd++ = ':';
    *numberEnd++ = ' ';
    textWrite(reportFile, number, static_cast<std::size_t>(numberEnd - number));
  }
  // The line as read, up to a NUL byte in it.
  const char* nul = static_cast<const char*>(std::memchr(block + begin, '\0', end - begin));
  textWrite(reportFile, block + begin, nul != nullptr ? static_cast<std::size_t>(nul - block) - begin : end - begin);
  return true;
}

// Where the scan of a file stands in block: bytes [0, filled) read, the pieces before at scanned, the
// lines before counted in lineNumber. The lines between counted and at are counted only when a later
// line needs its number, so a file without another hit is never counted to its end.
struct Scan {
  std::size_t filled = 0;
  std::size_t at = 0;
  std::size_t counted = 0;
  LiteralSearch searches;
};

void countUpTo(Scan& scan, std::size_t to) {
  countPieces(block, scan.counted, to);
  scan.counted = to;
}

// Scans the pieces of block[scan.at, scan.filled); atEnd: the file has no more. Stops at an
// incomplete last piece, which the next read completes. False when nothing more can come of the file.
bool scanBlock(Scan& scan, bool atEnd, const Literal* literal, const char* fullPath) {
  const char* const text = block;
  while (scan.at < scan.filled) {
    const std::size_t next =
        literal != nullptr ? findLiteral(text, scan.at, scan.filled, *literal, scan.searches) : scan.at;
    if (next == scan.filled) {
      // No piece left holds the literal: the complete ones are passed over.
      if (atEnd) {
        scan.at = scan.filled;
        return true;
      }
      std::size_t lineStart = scan.filled;
      while (lineStart > scan.at && text[lineStart - 1] != '\n') --lineStart;
      scan.at = lineStart + (scan.filled - lineStart) / pieceLimit * pieceLimit;
      return true;
    }
    // The pieces before the one that holds next cannot match.
    std::size_t lineStart = next;
    while (lineStart > scan.at && text[lineStart - 1] != '\n') --lineStart;
    const std::size_t pieceStart = lineStart + (next - lineStart) / pieceLimit * pieceLimit;
    const std::size_t end = pieceEnd(text, pieceStart, scan.filled, atEnd);
    if (end == pieceStart) {
      scan.at = pieceStart;
      return true;
    }
    countUpTo(scan, pieceStart);
    scan.at = scan.counted = end;
    if (!handlePiece(pieceStart, end, fullPath)) return false;
  }
  return true;
}

// The path may have come to lead elsewhere since the walk listed the file. An identity as the
// listing gives it differs from the file's own for a file mounted over another: the name's status
// decides then.
bool isListedFile(const TextFile* file) {
  if (!findBuffer.identity.known) return true;
  const FileIdentity opened = textIdentity(file);
  if (sameFile(opened, findBuffer.identity)) return true;
  return !findBuffer.statusRead && DosReadEntryStatus(&findBuffer) == NO_ERROR && sameFile(opened, findBuffer.identity);
}

}  // namespace

void scanLineByLineForTest(bool on) { lineByLine = on; }

void scanFile(SearchWindow* window, const char* fullPath) {
  if (exeFlag != 0 && isKnownBinary(findBuffer.achName)) return;
  // Files-only mode lists the file with its status, never opening it; a file gone since the walk
  // listed it is not there to list.
  if (whereFlag != 0 && DosReadEntryStatus(&findBuffer) != NO_ERROR) return;
  ++filesSearched;

  if (whereFlag != 0) {
    ++filesFound;
    writeFileLine(fullPath);
    return;
  }

  fileReported = 0;
  // The name in the directory that the walk holds open: the kernel need not walk the path again.
  inputFile = DosOpenEntry(&findBuffer);
  if (inputFile != nullptr && !isListedFile(inputFile)) {
    textClose(inputFile);
    inputFile = nullptr;
  }
  if (inputFile == nullptr) {
    textPrintf(reportFile, "Vesk: Unable to open %s.\n", fullPath);
    return;
  }

  lineNumber = 0;
  // In NOT mode nearly every line is reported: each is matched.
  const RequiredLiteral& required = requiredLiteral();
  const bool byLiteral = notFlag == 0 && !lineByLine && required.text != nullptr;
  const Literal literal = byLiteral ? literalOf(required) : Literal{};
  Scan scan;
  bool lastReadFull = false;
  // A stop, or a report that can no longer be written, ends even a file that never ends; the lines
  // found so far stay reported.
  while (!searchMustEnd()) {
    // Reads of a whole block where a file goes on; after a short read, which is most likely its end,
    // the next goes into what room is left, so that the lines passed over need no counting.
    std::size_t room = blockCapacity - 1 - scan.filled;
    if (room < pieceLimit || (room < blockSize / 2 && lastReadFull)) {
      countUpTo(scan, scan.at);
      scan.filled -= scan.at;
      std::memmove(block, block + scan.at, scan.filled);
      scan.at = scan.counted = 0;
      scan.searches = LiteralSearch{};
      room = blockCapacity - 1 - scan.filled;
    }
    const std::size_t wanted = room < blockSize ? room : blockSize;
    const std::size_t got = textRead(inputFile, block + scan.filled, wanted);
    lastReadFull = got == wanted;
    scan.filled += got;
    if (!scanBlock(scan, got == 0, byLiteral ? &literal : nullptr, fullPath) || got == 0) break;
  }

  textClose(inputFile);
  inputFile = nullptr;
  tickActivityIcon(window);
}
