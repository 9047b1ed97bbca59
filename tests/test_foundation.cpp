/*
 * Checks the basic values the program builds on: day numbers, times of day, one-based string
 * searches, the replaceable clock and the global state at start-up. The tests call the functions
 * directly and open no window. Day numbers are compared with a calendar worked out separately by
 * two small helpers, so an error in either shows up. The clock source and the globals belong to
 * the whole process: a test that replaces the clock must put it back, and the start-up test holds
 * only while no earlier test in the same process has changed a flag.
 */
#include <gtest/gtest.h>

#include <vector>

#include <string>

#include "app/programState.h"
#include "platform/IDate.h"
#include "platform/IString.h"
#include "platform/ITime.h"
#include "platform/clock.h"

namespace {

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The month must be 1 to 12, as it indexes the table after subtracting one. The table holds 28 for
// February, and the leap year test raises that to 29.
int daysInMonth(int month, int year) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Walks every calendar date of the years, so month ends, year ends and leap days (1900 none, 2000 one) are
// all crossed; both forms must agree and each date must be one more than the one before.
TEST(DayNumber, ConsecutiveDatesDifferByOneInBothForms) {
  // Starting from the day before the walk lets the first date, 1 January 1900, be checked like the
  // others.
  long previous = dayNumber(12, 31, 1899);
  for (int year = 1900; year <= 2108; ++year) {
    int dayOfYear = 0;
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= daysInMonth(month, year); ++day) {
        ++dayOfYear;
        const long number = dayNumber(month, day, year);
        // Stopping at the first mismatch keeps one fault from being reported for each of more than
        // 76,000 dates.
        ASSERT_EQ(number, previous + 1) << year << "-" << month << "-" << day;
        ASSERT_EQ(dayNumber(year, dayOfYear), number) << year << " day " << dayOfYear;
        previous = number;
      }
    }
  }
}

TEST(DayNumber, CountsJulianDays) {
  // The walk above proves only differences; this fixes the absolute count, the Julian day number
  // that begins at noon on 1 January 2000.
  EXPECT_EQ(dayNumber(1, 1, 2000), 2451545);
  EXPECT_EQ(dayNumber(3, 1, 2000) - dayNumber(2, 28, 2000), 2);  // 29 February 2000
  EXPECT_EQ(dayNumber(3, 1, 1900) - dayNumber(2, 28, 1900), 1);  // no 29 February 1900
}

TEST(TimeOfDay, FormatsOnATwentyFourHourClock) {
  struct Row {
    long seconds;
    const char* format;
    const char* expected;
  };
  // Seconds count from midnight: 36902 is 10 * 3600 + 15 * 60 + 2, hence 10:15:02, and 3723 is one
  // hour, two minutes and three seconds.
  const Row rows[] = {
      {0, "%X", "00:00:00"},
      {86399, "%X", "23:59:59"},
      {36902, "%X", "10:15:02"},
      {43200, "%X", "12:00:00"},
      {46800, "%X", "13:00:00"},
      {20, "%X", "00:00:20"},
      {3723, "%H.%M.%S", "01.02.03"},
      {59, "took %X, 100%%", "took 00:00:59, 100%"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.seconds) + " " + row.format);
    EXPECT_EQ(ITime(row.seconds).asString(row.format).str(), row.expected);
  }
  EXPECT_EQ(ITime(36902).asString().str(), "10:15:02");
}

TEST(IStringWords, SplitsAtEveryWhiteSpaceCharacter) {
  // The byte \xe9 is negative where char is signed and must still count as part of a word.
  // Leading, trailing and mixed runs of white space must not produce empty words.
  const IString text(" \tC:\\dir\\a.txt  12\r\n\v\f/home/u/b\xe9.c \t");
  EXPECT_EQ(text.numWords(), 3u);
  EXPECT_EQ(text.word(1).str(), "C:\\dir\\a.txt");
  EXPECT_EQ(text.word(2).str(), "12");
  EXPECT_EQ(text.word(3).str(), "/home/u/b\xe9.c");
  EXPECT_TRUE(text.word(4).isEmpty());
  EXPECT_TRUE(text.word(0).isEmpty());
  EXPECT_EQ(IString(" \t\r\n").numWords(), 0u);
  EXPECT_EQ(IString("").numWords(), 0u);
  EXPECT_EQ(IString("one").word(1).str(), "one");
  // The split of the whole line at once gives the same words.
  const std::vector<IString> words = text.words();
  ASSERT_EQ(words.size(), 3u);
  for (unsigned n = 1; n <= 3; ++n) EXPECT_EQ(words[n - 1].str(), text.word(n).str());
  EXPECT_TRUE(IString(" \t\r\n").words().empty());
}

TEST(IStringSearch, IndexOfCountsFromOne) {
  const IString text("a:b:c");
  EXPECT_EQ(text.indexOf(':'), 2u);
  // The start position is itself searched: from 2 the colon at 2 is found, from 3 the one at 4,
  // and from 5 none, which gives 0.
  EXPECT_EQ(text.indexOf(':', 2), 2u);
  EXPECT_EQ(text.indexOf(':', 3), 4u);
  EXPECT_EQ(text.indexOf(':', 5), 0u);
  EXPECT_EQ(text.indexOf(':', 99), 0u);
  EXPECT_EQ(text.indexOf('a', 0), 1u);
  EXPECT_EQ(text.indexOf('x'), 0u);
  EXPECT_EQ(IString().indexOf(':'), 0u);
}

TEST(IStringStrip, RemovesTheWholeTrailingRun) {
  struct Row {
    const char* input;
    char c;
    const char* expected;
  };
  const Row rows[] = {
      {"/usr/lib///", '/', "/usr/lib"},
      {"/", '/', ""},
      {"", '/', ""},
      {"a/b", '/', "a/b"},
      {"/a/", 'x', "/a/"},
      {"text  ", ' ', "text"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.input);
    IString s(row.input);
    EXPECT_EQ(s.stripTrailing(row.c).str(), row.expected);
  }
}

TEST(ClockSource, TestSourceReplacesAndRestoresTheRealClock) {
  setClockSourceForTest([] { return LocalTime{1997, 41, 23, 59, 50}; });
  const LocalTime fixed = currentLocalTime();
  EXPECT_EQ(fixed.year, 1997);
  EXPECT_EQ(fixed.dayOfYear, 41);
  EXPECT_EQ(fixed.second, 50);
  // An empty function brings back the real clock; without this, later tests in the process would
  // still see 1997.
  setClockSourceForTest({});
  const LocalTime now = currentLocalTime();
  EXPECT_GE(now.year, 2020);
  EXPECT_LT(now.dayOfYear, 366);
}

TEST(ProgramState, StartsWithEverythingOffAndTodaysDate) {
  for (std::int32_t flag : {caseFlag, lineFlag, absFlag, dirFlag, notFlag, nameFlag, idleFlag, lessFlag,
                            moreFlag, exeFlag, whereFlag, clearFlag, default_color, daysOld}) {
    EXPECT_EQ(flag, 0);
  }
  EXPECT_EQ(searchRunning.load(), 0);
  EXPECT_EQ(stopRequested.load(), 0);
  EXPECT_TRUE(dir_text.isEmpty());
  EXPECT_TRUE(file_mask.isEmpty());
  EXPECT_TRUE(search_text.isEmpty());
  EXPECT_TRUE(profilePath.isEmpty());

  const LocalTime now = currentLocalTime();
  // LocalTime counts days of the year from 0 and dayNumber() from 1, so index 41 becomes day 42,
  // 11 February.
  const long expected = dayNumber(now.year, now.dayOfYear + 1);
  // The process may have started just before midnight.
  EXPECT_TRUE(today == expected || today == expected - 1) << today << " vs " << expected;
}

}  // namespace
