// The file scanner: every way a line can be read, the binary-file filter, the fields of the file line,
// and a file that cannot be opened.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/fixtures.h"
#include "support/searchRun.h"

namespace {

// These tests write small files with known contents and modification times, run the search on
// them, and compare the whole report with an expected text. The report is put together from this
// separator, a header, file lines, matched lines and the footer, so a change in a single blank
// fails a row. Most rows go through the shared main window: options are applied, the job runs to
// its end, and only then is the display read. The last test instead runs the walk as an
// unprivileged user and reads the report from a file.
const std::string separator = "\n---------------------------\n";

// The times can be constants because the tests that use this footer pin the clock to one moment,
// so start and end coincide and the duration is zero.
std::string footer(int searched, int found) {
  return "\nSearched " + std::to_string(searched) + " files and found " + std::to_string(found) +
         " files\nSearch started at 10:15:02 and took 00:00:00\n";
}

// Searches of the one file f.txt (last written 2024/03/15 09:00:00) as the job runs them, each
// report as the display shows it, with "@" for the searched directory.
class OneFileSearch {
 public:
  // The main window is shared by all tests. With the item checked, a report goes in ahead of the
  // earlier text, and comparing the whole display would fail from the second run on.
  OneFileSearch() { mainWindow().menuBar.uncheckItem(MI_KEEP_RESULTS); }

  // Overwrites options.path, so callers leave it unset. The job has ended when runSearchJob
  // returns, which is why the display can be read straight away.
  std::string run(const std::string& content, SearchOptions options) {
    writeFile(tree_ / "f.txt", content);
    // Has to follow the write, which itself sets the modification time to the present; the file
    // line shows this time.
    setModified(tree_ / "f.txt", 2024, 3, 15, 9, 0, 0);
    // The slash belongs to the replaced text: a path of root, slash and f.txt becomes "@f.txt".
    options.path = tree_.path() + "/";
    applyOptions(options);
    runSearchJob(&mainWindow());
    std::string report = mainWindow().display.text().str();
    // The directory appears in the header and again in each file line, so every occurrence is
    // replaced. Each search resumes where the last replacement was made.
    for (std::size_t at = report.find(options.path); at != std::string::npos; at = report.find(options.path, at)) {
      report.replace(at, options.path.size(), "@");
    }
    return report;
  }

  // Fits only a pattern search with mask "*" and no age or binary filter, since those settings
  // change the header's lines.
  static std::string header(const std::string& pattern) {
    return "\nSearching for \"" + pattern + "\"\nSearching in \"@\"\nUsing file mask \"*\"\n\n";
  }

 private:
  TempDir tree_;
  // The job creates its report file in the current directory; a directory of its own keeps that
  // file out of the searched tree. It must be declared before cwd_, which is initialised from its
  // path and is destroyed before it.
  TempDir scratch_;
  ScopedCurrentDir cwd_{scratch_.path()};
  ScopedClock clock_{{searchTime}};
};

struct ReadRow {
  const char* name;
  // A std::string and not a char pointer, because some rows hold NUL bytes; those rows pass the
  // length explicitly.
  std::string content;
  const char* pattern;
  int notFlag;
  std::string body;  // the report between header and footer
  int found;
};

// One file read with line numbers on; the report as the display shows it.
TEST(FileScanner, EveryReadPathGivesItsLines) {
  const std::string a4095(4095, 'a');
  const std::string b5000(5000, 'b');
  // In the CR LF rows "e?" needs a character after the "e" and finds none, whereas "e?t" matches
  // across a lone CR. After a NUL the rest of the line is lost, its newline too, so that report
  // ends in "ab" without a line end.
  const ReadRow rows[] = {
      {"4095 characters and their newline read as two lines", a4095 + "\ntail\n", "?", 0,
       separator + "2024/03/15  09:00:00  4101        @f.txt\n1: " + a4095 + "3: tail\n", 1},
      {"a longer line arrives in pieces", b5000 + "\n", "?", 0,
       separator + "2024/03/15  09:00:00  5001        @f.txt\n1: " + b5000.substr(0, 4095) + "2: " +
           b5000.substr(4095) + "\n",
       1},
      {"a last line without newline is matched whole", "one\ntwo", "two", 0,
       separator + "2024/03/15  09:00:00  7           @f.txt\n2: two", 1},
      {"CR LF is one newline: no CR is left to match", "one\r\ntwo\r\n", "e?", 0, "", 0},
      {"CR LF is one newline: no CR in the reported line", "one\r\ntwo\r\n", "two", 0,
       separator + "2024/03/15  09:00:00  10          @f.txt\n2: two\n", 1},
      // The CR reaches the matcher as a character; the display then takes it as a line end.
      {"a lone CR is part of the line", "one\rtwo\n", "e?t", 0,
       separator + "2024/03/15  09:00:00  8           @f.txt\n1: one\ntwo\n", 1},
      {"a NUL ends what is matched and reported", std::string("ab\0cd\nnext\n", 11), "ab", 0,
       separator + "2024/03/15  09:00:00  11          @f.txt\n1: ab", 1},
      {"nothing after a NUL is matched", std::string("ab\0cd\nnext\n", 11), "cd", 0, "", 0},
      {"an empty file writes nothing", "", "?", 0, "", 0},
      {"an empty file writes nothing in NOT mode", "", "?", 1, "", 0},
      {"the report keeps the file's case", "an error here\n", "Error", 0,
       separator + "2024/03/15  09:00:00  14          @f.txt\n1: an error here\n", 1},
  };
  OneFileSearch search;
  for (const ReadRow& row : rows) {
    SCOPED_TRACE(row.name);
    // The searched count is 1 in every row: an empty file or one without a hit still counts as
    // searched.
    EXPECT_EQ(search.run(row.content, {.pattern = row.pattern, .lineFlag = 1, .dirFlag = 0, .notFlag = row.notFlag}),
              OneFileSearch::header(row.pattern) + row.body + footer(1, row.found));
  }
}

// Lines of 64 bytes, newline included, ending in lineEnd.
std::string filler(std::size_t lines, const std::string& lineEnd = "\n") {
  std::string text;
  // The dots share no character with the patterns used, so filler moves the line count and the
  // block position without ever adding a hit.
  for (std::size_t i = 0; i < lines; ++i) text += std::string(64 - lineEnd.size(), '.') + lineEnd;
  return text;
}

// The defaults describe a case-sensitive search for "needle" that reports lines; rows name further
// values only where they differ. Every row must contain a hit, as the test expects one file found.
struct BlockRow {
  const char* name;
  std::string content;
  std::string lines;  // the reported lines, with their numbers
  int caseFlag = 1;
  int nameFlag = 0;
  const char* pattern = "needle";
};

// A file is read in blocks and only the lines that hold the pattern's literal are matched; reading
// line by line must give the same report, at every block and piece boundary.
TEST(FileScanner, BlocksGiveTheLinesThatLineByLineReadingGives) {
  const std::size_t blockLines = readBlockSize / 64;
  const std::string x60(60, 'x');
  const std::string y300Pieces(300 * 4095 + 10, 'y');
  const std::string z4092(4092, 'z');
  // 57 dots and "needle" make 63 bytes, so the CR is the last byte of the block and the LF the
  // first of the next.
  const std::string dots57(57, '.');
  std::string linesOfEveryLength;  // 14 lines as numbered: the last four arrive in 2, 2, 3 and 3 pieces
  // 4094 is the longest line that fits one piece with its newline. 8190 fills two pieces exactly
  // and leaves the newline alone in a third.
  for (const std::size_t length : {2046, 2047, 2048, 4094, 4095, 4096, 8190, 8191}) {
    linesOfEveryLength += std::string(length, 'w') + "\n";
  }
  // 22 lines as numbered: short ones between lines about a run of the line count long; the last two
  // long ones arrive in two pieces each.
  std::string linesAroundRuns;
  // With their newlines, the lengths from 127 to 383 lie at or next to 128, 256 and 384.
  for (const std::size_t length : {1, 127, 128, 129, 255, 256, 257, 383, 4095, 4096}) {
    linesAroundRuns += std::string(length, 'r') + "\nx\n";
  }
  const BlockRow rows[] = {
      {"a hit across the block boundary", filler(blockLines - 1) + x60 + "needle\nafter\n",
       std::to_string(blockLines) + ": " + x60 + "needle\n"},
      {"a hit at the start of the next block", filler(blockLines) + "needle\n",
       std::to_string(blockLines + 1) + ": needle\n"},
      {"hits in two blocks, the lines between them counted", filler(blockLines - 2) + "needle a\n" +
           filler(blockLines) + "needle b\n",
       std::to_string(blockLines - 1) + ": needle a\n" + std::to_string(2 * blockLines) + ": needle b\n"},
      {"less than a block, the hit at its end", filler(blockLines * 2 / 3) + "needle\n",
       std::to_string(blockLines * 2 / 3 + 1) + ": needle\n"},
      {"a line longer than a block, the hit in a late piece", "first\n" + y300Pieces + "needle" + "yy\nlast\n",
       "302: " + std::string(10, 'y') + "needleyy\n"},
      {"a literal split between two pieces is no hit", z4092 + "needle\nneedle\n", "3: needle\n"},
      {"the last line of a later block without newline", filler(blockLines) + "a needle",
       std::to_string(blockLines + 1) + ": a needle"},
      {"CR LF split between two reads", filler(blockLines - 1, "\r\n") + dots57 + "needle\r\nneedle2\r\n",
       std::to_string(blockLines) + ": " + dots57 + "needle\n" + std::to_string(blockLines + 1) + ": needle2\n"},
      {"a NUL ends the line as matched and as reported", std::string("x needle\0tail\nab\0needle\n", 24),
       "1: x needle"},
      {"lines about a piece long before the hit", linesOfEveryLength + "needle\n", "15: needle\n"},
      {"lines about a run of the line count long before the hit", linesAroundRuns + "needle\n", "23: needle\n"},
      {"the lines before the hit end at a run's end", filler(2) + "needle\n", "3: needle\n"},
      {"hits on neighbouring lines", "needle\nneedle\nx\nneedle", "1: needle\n2: needle\n4: needle"},
      {"case-insensitive across the block boundary", filler(blockLines - 1) + x60 + "NeEdLe\n",
       std::to_string(blockLines) + ": " + x60 + "NeEdLe\n", 0},
      {"case-insensitive, false starts in both cases first", "nEEdlx NEEDLx\nab\nxx nEeDlE\n", "3: xx nEeDlE\n", 0},
      {"case-insensitive, a digit in the literal", "needle4 needle-42\nNEEDLE42\n", "2: NEEDLE42\n", 0, 0,
       "Needle42"},
      {"case-insensitive, one case on many lines, then the other, then the first again",
       "a needle\nb needle\nc needle\nNEEDLE\nd needle\nNeedle\n",
       "1: a needle\n2: b needle\n3: c needle\n4: NEEDLE\n5: d needle\n6: Needle\n", 0},
      {"case-insensitive, the literal's rest only in the read after a short one",
       filler(blockLines - 1, "\r\n") + x60 + "NEEDLE\r\n", std::to_string(blockLines) + ": " + x60 + "NEEDLE\n", 0},
      {"NAME mode ends at the first hit", filler(blockLines) + "needle\nneedle\n", "", 1, 1},
  };
  OneFileSearch search;
  // Both ways of reading are held to the same expected text, not merely compared with each other,
  // so an error common to both still shows.
  for (const bool lineByLine : {false, true}) {
    scanLineByLineForTest(lineByLine);
    for (const BlockRow& row : rows) {
      SCOPED_TRACE(std::string(row.name) + (lineByLine ? ", line by line" : ", in blocks"));
      std::string size = std::to_string(row.content.size());
      // The size is left-aligned in 11 columns, followed by one more blank before the path.
      size.resize(11, ' ');
      const std::string fileLine = "2024/03/15  09:00:00  " + size + " @f.txt\n";
      const std::string body = row.nameFlag != 0 ? fileLine : separator + fileLine + row.lines;
      EXPECT_EQ(search.run(row.content, {.pattern = row.pattern, .caseFlag = row.caseFlag, .lineFlag = 1,
                                         .dirFlag = 0, .nameFlag = row.nameFlag}),
                OneFileSearch::header(row.pattern) + body + footer(1, 1));
    }
  }
  // The switch outlives this test, so it is put back for the tests that follow. The EXPECT checks
  // above don't leave the loop early, so this line is reached after a mismatch too.
  scanLineByLineForTest(false);
}

// Case is ignored and only the text after the last dot counts: "setup.tar.zip" is skipped for its
// zip, "notes.exe.txt" is kept for its txt. A name that is nothing but ".exe" is skipped, while
// "exe" without a dot is not.
TEST(FileScanner, SkipsKnownBinaryFilesByTheirLastExtension) {
  const struct {
    const char* name;
    bool skipped;
  } rows[] = {
      {"PROG.EXE", true},  {"prog.Exe", true}, {"setup.tar.zip", true}, {"a.dll", true}, {"a.LIB", true},
      {"a.ico", true},     {"a.gif", true},    {"a.jpg", true},         {"a.inf", true}, {"a.hlp", true},
      {"a.obj", true},     {"a.com", true},    {"a.res", true},         {".exe", true},  {"README", false},
      {"notes.exe.txt", false}, {"name.", false}, {"exe", false},       {"a.exex", false},
  };
  TempDir scratch;
  ScopedCurrentDir cwd(scratch.path());
  ScopedClock clock({searchTime});
  SearchWindow& window = mainWindow();
  window.menuBar.uncheckItem(MI_KEEP_RESULTS);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A fresh tree for each row, or files of earlier rows would add to the counts.
    TempDir tree;
    const std::string root = tree.path() + "/";
    writeFile(tree / row.name, "x\n");
    setModified(tree / row.name, 2024, 3, 15, 9, 0, 0);
    applyOptions({.path = root, .dirFlag = 0, .exeFlag = 1, .whereFlag = 1});
    runSearchJob(&window);
    const std::string header = "\nSearching in \"@\"\nUsing file mask \"*\"\nSkipping known binary files\n\n";
    // A skipped file is left out of the searched count as well, hence 0 and 0.
    const std::string expected =
        row.skipped ? header + footer(0, 0)
                    : header + "2024/03/15  09:00:00  2           @" + row.name + "\n" + footer(1, 1);
    EXPECT_EQ(window.display.text().str(), withRoot(expected, root));
  }
}

// Seconds are shown rounded down to even numbers, so 9 appears as 08. The size field is 11 wide:
// ten digits leave one filling blank besides the blank that always precedes the path, eleven leave
// none.
TEST(FileScanner, FileLineFields) {
  const struct {
    const char* name;
    std::uintmax_t size;
    int hour, minute, second;
    const char* line;
  } rows[] = {
      {"the example", 350, 12, 30, 8, "2001/05/06  12:30:08  350         @f\n"},
      {"seconds in two-second units", 350, 12, 30, 9, "2001/05/06  12:30:08  350         @f\n"},
      {"an empty file", 0, 0, 0, 0, "2001/05/06  00:00:00  0           @f\n"},
      {"ten digits: one filling blank", 1234567890, 23, 59, 58, "2001/05/06  23:59:58  1234567890  @f\n"},
      {"4 GiB and more: the whole 64-bit size", 5000000000ULL, 1, 2, 4, "2001/05/06  01:02:04  5000000000  @f\n"},
      {"eleven digits fill the field", 12345678901ULL, 1, 2, 4, "2001/05/06  01:02:04  12345678901 @f\n"},
  };
  TempDir tree;
  TempDir scratch;
  ScopedCurrentDir cwd(scratch.path());
  ScopedClock clock({searchTime});
  SearchWindow& window = mainWindow();
  window.menuBar.uncheckItem(MI_KEEP_RESULTS);
  const std::string root = tree.path() + "/";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    writeFile(tree / "f", "");
    std::filesystem::resize_file(tree / "f", row.size);  // sparse: no disk is used
    // Must come after the resize, which changes the modification time.
    setModified(tree / "f", 2001, 5, 6, row.hour, row.minute, row.second);
    // Files-only mode lists the file without opening it, so sizes of several gigabytes cost no
    // reading.
    applyOptions({.path = root, .dirFlag = 0, .whereFlag = 1});
    runSearchJob(&window);
    EXPECT_EQ(window.display.text().str(),
              withRoot("\nSearching in \"@\"\nUsing file mask \"*\"\n\n" + std::string(row.line) + footer(1, 1), root));
  }
}

// Permission bits stop only an unprivileged user, so the walk runs as nobody.
TEST(FileScanner, AFileThatCannotBeOpenedIsSearchedNotFound) {
  TempDir tree;
  const std::string root = tree.path() + "/";
  writeFile(tree / "locked.txt", "alpha\n");
  setModified(tree / "locked.txt", 2024, 3, 15, 9, 0, 0);
  chmod((tree / "locked.txt").c_str(), 0);
  const struct {
    const char* name;
    int whereFlag;
    std::string report;
    // For example, 10 is one file searched and none found, 11 is one searched and one found.
    int counts;  // searched * 10 + found
  } rows[] = {
      {"pattern search", 0, "Vesk: Unable to open @locked.txt.\r\n", 10},
      {"files only: never opened, listed all the same", 1, "2024/03/15  09:00:00  6           @locked.txt\r\n", 11},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir scratch;  // writable by nobody, and outside the searched tree
    const std::string reportPath = scratch / "report";
    EXPECT_EQ(walkAsNobody({.path = root, .dirFlag = 0, .whereFlag = row.whereFlag}, reportPath), row.counts);
    // This is the report as written to disk, before any display: lines end in CR LF, and the walk
    // alone adds neither header nor footer.
    EXPECT_EQ(readFile(reportPath), withRoot(row.report, root));
  }
}

}  // namespace
