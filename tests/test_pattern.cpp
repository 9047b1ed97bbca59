/*
 * Checks how a search pattern is compiled into a token list and how lines are matched against it,
 * including what happens when memory runs out. The compiler and the matcher share global state:
 * compilePattern builds the list at tokenHead, and matchLine and requiredLiteral work from that
 * list. The case and ABSOLUTE flags are globals too and must be set before compiling, so the
 * fixture saves and restores them. With case ignored, the pattern is folded to upper case during
 * the compile, but a line has to be folded by the caller before it is matched.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/programState.h"
#include "engine/pattern.h"
#include "platform/memory.h"

namespace {

class PatternTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedCase_ = caseFlag;
    savedAbs_ = absFlag;
    // The starting point for tests that set no flags: case counts, and "*" and "?" are wild cards.
    caseFlag = 1;
    absFlag = 0;
  }
  void TearDown() override {
    // Also runs when an ASSERT ends a test early, so an allocation failure that is still armed
    // cannot hit a later test.
    failAllocationForTest(0);
    caseFlag = savedCase_;
    absFlag = savedAbs_;
  }

  // Compiles from the fixture's pattern buffer, which outlives the list as the search's snapshot does.
  CompileResult compile(const std::string& pattern) {
    // string::copy writes no terminator, so the zero fill supplies it. At most 2047 characters are
    // taken, which leaves the last byte zero.
    std::memset(buffer_, 0, sizeof buffer_);
    pattern.copy(buffer_, sizeof buffer_ - 1);
    return compilePattern(buffer_);
  }

  // The list as text: a literal as itself, a "?" run as ?k, tokens joined by "|".
  static std::string describeList() {
    std::string out;
    for (const PatternToken* t = tokenHead; t; t = t->next) {
      if (!out.empty()) out += '|';
      // skip tells the two kinds of token apart: 0 marks a literal, and any other value is the
      // length of a "?" run. The text is read only for a literal.
      out += t->skip == 0 ? std::string(t->text) : "?" + std::to_string(t->skip);
    }
    return out;
  }

  // Belongs to the fixture and not to compile(), because an ABSOLUTE token points straight into
  // it. The next compile overwrites it.
  char buffer_[2048];

 private:
  std::int32_t savedCase_ = 0;
  std::int32_t savedAbs_ = 0;
};

TEST_F(PatternTest, MatchesLinesByThePatternLanguage) {
  struct Row {
    const char* name;
    std::string pattern;
    std::string line;
    std::int32_t caseSensitive;
    // The rows with 7 show that another non-zero value also turns the wild cards off, not only 1.
    std::int32_t absolute;
    bool matched;
  };
  // 511 times four characters plus a final three fill the buffer exactly, and each "abc" becomes a
  // literal of its own.
  const std::string longPattern = [] {
    std::string p;
    for (int i = 0; i < 511; ++i) p += "abc*";
    return p + "abc";  // 2047 characters, 512 literal tokens
  }();
  std::string abc512, abc511;
  for (int i = 0; i < 512; ++i) abc512 += "abc";
  for (int i = 0; i < 511; ++i) abc511 += "abc";

  // A literal after a star may stand anywhere further on, but one after a "?" run must follow at
  // that exact distance. There is no second try: "a?c" on "abxaxc" takes the first "a", finds "x"
  // where "c" should be, and fails although "axc" follows. A star beside a run does not loosen it:
  // "*?x" matches "ax" but not "aax".
  const Row rows[] = {
      {"literal anywhere", "abc", "xxabcxx", 1, 0, true},
      {"star keeps order", "a*c", "abbbc", 1, 0, true},
      {"star wrong order", "a*c", "cab", 1, 0, false},
      {"question one char", "a?c", "abc", 1, 0, true},
      {"only first literal tried", "a?c", "abxaxc", 1, 0, false},
      {"leading run anchors", "??x", "abx", 1, 0, true},
      {"leading run too short", "??x", "abcx", 1, 0, false},
      {"trailing run", "x??", "xab", 1, 0, true},
      {"trailing run past end", "x??", "abx", 1, 0, false},
      {"star before run lifts nothing", "*?x", "ax", 1, 0, true},
      {"star before run anchored", "*?x", "aax", 1, 0, false},
      {"star after run ties literal", "a?*b", "axb", 1, 0, true},
      {"star after run still tied", "a?*b", "axxb", 1, 0, false},
      {"run then literal at start", "?a", "bba", 1, 0, false},
      {"run then literal found", "?b", "abab", 1, 0, true},
      {"second piece after first", "ab*ab", "ab", 1, 0, false},
      {"second piece present", "ab*ab", "abab", 1, 0, true},
      {"run on empty line", "?", "", 1, 0, false},
      {"run on one char", "?", "z", 1, 0, true},
      {"runs split by star join", "?*?", "ab", 1, 0, true},
      {"runs split by star too short", "?*?", "a", 1, 0, false},
      {"case sensitive differs", "Error", "an error", 1, 0, false},
      {"folded lower line", "Error", "an error", 0, 0, true},
      {"folded mixed line", "Error", "An Error", 0, 0, true},
      {"high byte matches itself", "caf\xe9", "CAF\xe9 au lait", 0, 0, true},
      {"high byte is not folded", "caf\xe9", "caf\xc9", 0, 0, false},
      {"absolute wild cards literal", "a?c", "xa?cx", 1, 1, true},
      {"absolute question is no wild card", "a?c", "abc", 1, 1, false},
      {"absolute empty matches all", "", "anything", 1, 1, true},
      {"absolute empty matches empty", "", "", 1, 1, true},
      {"absolute star needs star", "*", "a*b", 1, 1, true},
      {"absolute star without star", "*", "ab", 1, 1, false},
      {"absolute flag other than 1", "a*c", "abc", 1, 7, false},
      {"absolute flag other than 1 literal", "a*c", "xa*c", 1, 7, true},
      {"longest pattern", longPattern, abc512, 1, 0, true},
      {"longest pattern one piece short", longPattern, abc511, 1, 0, false},
      {"longest absolute pattern", std::string(2047, 'q'), "<" + std::string(2047, 'q') + ">", 1, 1, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    caseFlag = row.caseSensitive;
    absFlag = row.absolute;
    ASSERT_EQ(compile(row.pattern), CompileResult::ok);
    std::string line = row.line;  // prepared as the scanner does: folded when the search ignores case
    // Folds the row's own copy. The pattern was folded by the compile, so an unfolded line would
    // miss it wherever lower-case letters occur.
    if (caseFlag == 0) foldToUpper(line.data());
    EXPECT_EQ(matchLine(line.c_str()), row.matched);
  }
}

TEST_F(PatternTest, CompilesIntoTokens) {
  struct Row {
    const char* name;
    const char* pattern;
    std::int32_t caseSensitive;
    const char* tokens;
  };
  // A star leaves no token but ends a run, so "?*?" gives two runs of 1 and not one of 2. Folding
  // stops at "z": "{", the next character, and the high byte stay as they are.
  const Row rows[] = {
      {"literal", "abc", 1, "abc"},
      {"stars make nothing", "**a***b**", 1, "a|b"},
      {"run is one token", "a???b", 1, "a|?3|b"},
      {"star ends a run", "?*?", 1, "?1|?1"},
      {"trailing run", "x??", 1, "x|?2"},
      {"blanks are literal", " a b ", 1, " a b "},
      {"folds a to z only", "Err\xe9{z}?", 0, "ERR\xe9{Z}|?1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    caseFlag = row.caseSensitive;
    ASSERT_EQ(compile(row.pattern), CompileResult::ok);
    EXPECT_EQ(describeList(), row.tokens);
  }
}

// The literal that the scanner looks for in a block: every matching line must hold it.
TEST_F(PatternTest, RequiredLiteralIsTheLongestOne) {
  ASSERT_EQ(compile("abc"), CompileResult::ok);
  ASSERT_EQ(compile(""), CompileResult::invalidPattern);
  EXPECT_EQ(requiredLiteral().text, nullptr);  // none left from the compile before
  const struct {
    const char* name;
    const char* pattern;
    std::int32_t absolute;
    const char* literal;  // null: none
  } rows[] = {
      {"the one literal", "abc", 0, "abc"},
      {"the longest of several", "ab*cdef?gh", 0, "cdef"},
      {"the first of the longest", "ab*cd", 0, "ab"},
      {"runs alone hold none", "??*?", 0, nullptr},
      {"ABSOLUTE: the whole text", "a?*c", 1, "a?*c"},
      {"ABSOLUTE empty: every line matches", "", 1, nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    absFlag = row.absolute;
    ASSERT_EQ(compile(row.pattern), CompileResult::ok);
    const char* literal = requiredLiteral().text;
    // Both sides become strings because comparing the pointers would compare addresses, and a null
    // pointer cannot be turned into a std::string.
    EXPECT_EQ(literal == nullptr ? std::string("(none)") : std::string(literal),
              row.literal == nullptr ? std::string("(none)") : std::string(row.literal));
  }
}

// Every byte value, at every position of an eight-byte step and in the tail after it.
TEST_F(PatternTest, BlockFoldingFoldsATooZOnly) {
  std::string bytes;
  for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
  // Makes 269 bytes, so the sizes for offsets 0 to 7 run from 269 down to 262 and leave every
  // remainder from 0 to 7 after the eight-byte steps.
  bytes += bytes.substr(0, 13);
  for (std::size_t offset = 0; offset < 8; ++offset) {
    const std::string from = bytes.substr(offset);
    std::string to(from.size(), '\0');
    foldToUpper(from.data(), to.data(), from.size());
    for (std::size_t i = 0; i < from.size(); ++i) {
      // char may be signed, which would make bytes from 128 up negative; unsigned, they compare as
      // 128 to 255 and fall outside the letters.
      const unsigned char c = static_cast<unsigned char>(from[i]);
      const char expected = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : from[i];
      ASSERT_EQ(to[i], expected) << "byte " << static_cast<int>(c) << " at " << i << ", offset " << offset;
    }
  }
}

TEST_F(PatternTest, FoldsTheSnapshotInPlaceAndAbsoluteUsesIt) {
  caseFlag = 0;
  absFlag = 1;
  ASSERT_EQ(compile("Error?*"), CompileResult::ok);
  EXPECT_STREQ(buffer_, "ERROR?*");
  ASSERT_NE(tokenHead, nullptr);
  // Compares addresses: in ABSOLUTE mode the token uses the caller's buffer and no copy, so the
  // buffer must live as long as the list.
  EXPECT_EQ(tokenHead->text, buffer_);
  EXPECT_EQ(tokenHead->skip, 0);
  EXPECT_EQ(tokenHead->next, nullptr);
}

TEST_F(PatternTest, ReportsEachFailureWithItsTextAndLeavesNoList) {
  struct Row {
    const char* name;
    const char* pattern;
    std::int32_t absolute;
    // Counted from 1 in the order given below. For "a?" the fourth allocation is the spare after
    // the run, and its failure is reported as memory3: the number in a message is not the
    // allocation's place in that order.
    unsigned failingAllocation;  // 0: none
    CompileResult result;
    const char* text;
  };
  // Allocation order for "a?": first record, copy of "a", spare after it, spare after the "?" run.
  const Row rows[] = {
      {"absolute record", "a?", 1, 1, CompileResult::memory1, "1: Unable to get memory!\n"},
      {"first record", "a?", 0, 1, CompileResult::memory2, " 2: Unable to get memory! \n"},
      {"spare after run", "a?", 0, 4, CompileResult::memory3, " 3: Unable to get memory!\n"},
      {"text copy", "a?", 0, 2, CompileResult::memory4, " 4: Unable to get memory!\n"},
      {"spare after literal", "a?", 0, 3, CompileResult::memory5, " 5: Unable to get memory!\n"},
      {"empty pattern", "", 0, 0, CompileResult::invalidPattern, "You have specified an invalid pattern!\n"},
      {"one star", "*", 0, 0, CompileResult::invalidPattern, "You have specified an invalid pattern!\n"},
      {"stars only", "***", 0, 0, CompileResult::invalidPattern, "You have specified an invalid pattern!\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A good list from an earlier search must not survive a failed compile.
    absFlag = 0;
    // Compiled before the failure is armed, so that its own allocations do not use up the count.
    ASSERT_EQ(compile("a"), CompileResult::ok);
    ASSERT_TRUE(matchLine("a?"));
    const long liveBefore = liveAllocationsForTest();

    absFlag = row.absolute;
    failAllocationForTest(row.failingAllocation);
    const CompileResult result = compile(row.pattern);
    failAllocationForTest(0);

    EXPECT_EQ(result, row.result);
    EXPECT_EQ(std::string(compileFailureText(result)), row.text);
    EXPECT_EQ(tokenHead, nullptr);
    // The old list for "a" matched this very line above, so a match now would mean that it had
    // survived the failure.
    EXPECT_FALSE(matchLine("a?"));
    // The earlier list (two blocks) and everything the failed compile took are given back.
    EXPECT_EQ(liveAllocationsForTest(), liveBefore - 2);
  }
}

// Regression: each compile used to leak the previous search's list and the unused spare record.
TEST_F(PatternTest, RepeatedCompilesKeepNoMemoryBeyondTheLastList) {
  ASSERT_EQ(compile("x"), CompileResult::ok);  // leaves whatever the earlier tests held released
  const long baseline = liveAllocationsForTest();
  for (int i = 0; i < 50; ++i) {
    // Alternating the flag makes each kind of list be released by a compile of the other kind.
    // Releasing the ABSOLUTE text would hand the fixture's buffer to the allocator.
    absFlag = i % 2;  // an ABSOLUTE list's text is the caller's buffer and must never be released
    ASSERT_EQ(compile("ab?c*d"), CompileResult::ok);
    ASSERT_EQ(compile("x"), CompileResult::ok);
  }
  absFlag = 0;
  // Ends on the pattern and mode that the baseline was taken with, so the two counts cover lists
  // of the same size and differ only by what leaked.
  ASSERT_EQ(compile("x"), CompileResult::ok);
  EXPECT_EQ(liveAllocationsForTest(), baseline);
}

TEST_F(PatternTest, NoCompiledListMatchesNothing) {
  ASSERT_EQ(compile("*"), CompileResult::invalidPattern);
  // An empty line is the delicate case: a missing list must not be taken for a pattern that asks
  // for nothing and so matches everything, as the empty ABSOLUTE pattern does.
  EXPECT_FALSE(matchLine(""));
  EXPECT_FALSE(matchLine("*"));
}

}  // namespace
