// Line matching speed: matchLine for three pattern shapes over a few megabytes of generated lines, each
// beside the same loop running strstr alone for the pattern's first literal, which no match can beat.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "app/programState.h"
#include "engine/pattern.h"

namespace {

// The pointers in starts lead into the buffer of bytes, so bytes must not change once starts is
// filled, and a copy's starts would still point into the original.
struct Lines {
  std::string bytes;               // every line NUL-terminated, back to back
  std::vector<const char*> starts;
};

Lines generateLines(std::size_t totalBytes) {
  static const char* const words[] = {"the",   "server", "user",  "code",    "port",   "request", "closed",
                                      "alpha", "omega",  "value", "timeout", "denied", "packet",  "retry",
                                      "disk",  "cache",  "ok",    "warning", "42",     "0x1f"};
  static const char* const inserts[] = {"connection refused", "user access denied", "code 504: timeout"};
  // The fixed seed gives the same lines on every run with the same library, so rates and hit
  // counts can be compared between runs.
  std::mt19937 random(7);
  std::uniform_int_distribution<int> wordPick(0, std::size(words) - 1);
  std::uniform_int_distribution<int> lineWords(4, 16);
  std::uniform_int_distribution<int> percent(0, 99);

  // Offsets are kept while bytes grows, because appending may move its buffer and would leave
  // pointers dangling.
  std::vector<std::size_t> offsets;
  Lines lines;
  while (lines.bytes.size() < totalBytes) {
    offsets.push_back(lines.bytes.size());
    const int count = lineWords(random);
    for (int i = 0; i < count; ++i) {
      if (i > 0) lines.bytes += ' ';
      // About one pick in a hundred is a whole phrase instead of a word. "user" and "code" are
      // also plain words, so many lines hold a pattern's first literal without the rest of it.
      lines.bytes += percent(random) == 0 ? inserts[random() % std::size(inserts)] : words[wordPick(random)];
    }
    lines.bytes += '\0';
  }
  for (std::size_t offset : offsets) lines.starts.push_back(lines.bytes.data() + offset);
  return lines;
}

// Best of a few rounds, in lines per second; count receives the number of hits of one round.
template <typename Test>
double linesPerSecond(const Lines& lines, Test test, long& count) {
  // The fastest round counts, being the one least disturbed by other work on the machine. 100,000
  // lines in 0.05 s give 2,000,000 lines per second.
  double best = 0;
  for (int round = 0; round < 5; ++round) {
    long hits = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const char* line : lines.starts) hits += test(line) ? 1 : 0;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::max(best, lines.starts.size() / took.count());
    // Handing the hits out also keeps the compiler from dropping the calls as unused work.
    count = hits;
  }
  return best;
}

}  // namespace

int main() {
  // 8 << 20 is 8,388,608 bytes; the last line is finished, so the total may run slightly over.
  const Lines lines = generateLines(8 << 20);
  std::printf("%zu lines, %zu bytes\n", lines.starts.size(), lines.bytes.size());
  std::printf("%-22s %14s %14s %10s %10s\n", "pattern", "matchLine/s", "strstr/s", "matches", "strstr hits");

  struct Shape {
    const char* pattern;
    const char* firstLiteral;
  };
  const Shape shapes[] = {
      {"connection refused", "connection refused"},
      {"user*denied", "user"},
      {"code ???: timeout", "code "},
  };
  caseFlag = 1;
  absFlag = 0;
  for (const Shape& shape : shapes) {
    char buffer[2048];
    std::snprintf(buffer, sizeof buffer, "%s", shape.pattern);
    // matchLine receives only the line, so the pattern has to be compiled before the timing
    // starts.
    if (compilePattern(buffer) != CompileResult::ok) {
      std::fprintf(stderr, "cannot compile %s\n", shape.pattern);
      return 1;
    }
    long matches = 0;
    long hits = 0;
    const double matched = linesPerSecond(lines, [](const char* line) { return matchLine(line); }, matches);
    const char* literal = shape.firstLiteral;
    // The same loop and the same lines serve both tests, so the two rates differ only by the test
    // itself.
    const double bound =
        linesPerSecond(lines, [literal](const char* line) { return std::strstr(line, literal) != nullptr; }, hits);
    std::printf("%-22s %14.0f %14.0f %10ld %10ld\n", shape.pattern, matched, bound, matches, hits);
  }
  return 0;
}
