// The display's text and its editing, against a plain string doing the same edits: bytes, line
// starts, the cursor and undo; and the wrapped row estimate kept up to date through the edits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/qt/display/rowEstimate.h"
#include "platform/qt/display/textEditing.h"

namespace {

// Every line's start and end and every position's line, as a plain string gives them.
void expectSameText(const TextBuffer& buffer, const std::string& text) {
  ASSERT_EQ(buffer.slice(0, buffer.size()), text);
  // Even an empty text has one line, and a newline at the very end opens another, empty one:
  // "bc\n" has the starts 0 and 3.
  std::vector<std::size_t> starts{0};
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') starts.push_back(i + 1);
  }
  ASSERT_EQ(buffer.lineCount(), starts.size());
  std::size_t longest = 0;
  for (std::size_t line = 0; line < starts.size(); ++line) {
    const std::size_t end = line + 1 < starts.size() ? starts[line + 1] - 1 : text.size();
    ASSERT_EQ(buffer.lineStart(line), starts[line]) << line;
    ASSERT_EQ(buffer.lineEnd(line), end) << line;
    longest = std::max(longest, end - starts[line]);
    // The end is included, so the position of a newline belongs to the line it closes and the
    // position after the last byte to the last line.
    for (std::size_t pos = starts[line]; pos <= end; ++pos) ASSERT_EQ(buffer.lineOf(pos), line) << pos;
  }
  // The buffer may report more than the longest line there is, but never less.
  EXPECT_GE(buffer.longestLine(), longest);
}

std::vector<std::string> linesOf(const TextBuffer& buffer) {
  std::vector<std::string> lines;
  for (std::size_t line = 0; line < buffer.lineCount(); ++line) {
    lines.push_back(buffer.slice(buffer.lineStart(line), buffer.lineEnd(line) - buffer.lineStart(line)));
  }
  return lines;
}

TEST(TextEditing, EditsAnywhereKeepBytesAndLinesAndUndoGoesBackStepByStep) {
  // The fixed seed repeats the same random numbers on each run, so a failing step can be found
  // again by its number.
  std::mt19937 rng(42);
  TextEditing edit;
  std::string text;
  std::vector<std::string> before;
  const std::string pieces[] = {"a", "\n", "bc\n", "\n\n", "line\nnext", "\xC3\xA9", "long text without a break"};
  for (int step = 0; step < 300; ++step) {
    SCOPED_TRACE(step);
    const std::string was = text;
    // The upper bound is included, so edits also happen right at the end. Positions count bytes
    // and may fall inside the two-byte piece.
    const std::size_t pos = std::uniform_int_distribution<std::size_t>(0, text.size())(rng);
    if (text.empty() || rng() % 3 != 0) {
      const std::string& piece = pieces[rng() % std::size(pieces)];
      edit.insert(pos, piece.data(), piece.size());
      text.insert(pos, piece);
    } else {
      const std::size_t n = std::uniform_int_distribution<std::size_t>(1, 12)(rng);
      edit.erase(pos, n);
      // An erase that reaches past the end takes what is there: at 8 in a text of 10, a length of
      // 5 removes 2 bytes.
      text.erase(pos, std::min(n, text.size() - std::min(pos, text.size())));
    }
    expectSameText(edit.text(), text);
    if (text != was) before.push_back(was);  // an erase at the end changes nothing and leaves no step
  }
  while (!before.empty()) {
    SCOPED_TRACE(before.size());
    ASSERT_TRUE(edit.undo());
    expectSameText(edit.text(), before.back());
    before.pop_back();
  }
  EXPECT_FALSE(edit.undo());
}

// Room for a big insert ahead of kept text is made a few bytes a call; between the calls the text
// reads as before.
TEST(TextEditing, RoomIsMadeInStepsAndLeavesTheTextAsItWas) {
  TextEditing edit;
  std::string text;
  for (int i = 0; i < 100; ++i) text += "line " + std::to_string(i) + "\n";
  edit.insert(0, text.data(), text.size());
  edit.setCursor(7);
  // Starts at 1 to count the last call as well, the one that returns true and skips the loop body.
  int calls = 1;
  while (!edit.makeRoom(5000, 64)) {
    ++calls;
    expectSameText(edit.text(), text);
  }
  EXPECT_GT(calls, 5);
  edit.insert(edit.cursor(), "new\n", 4);
  text.insert(7, "new\n");
  expectSameText(edit.text(), text);
}

// A big text's memory grows from the heap into a block of its own and on by moving its pages; the
// block of a text that went serves the next big one unless far bigger than it needs. No text may
// lose a byte on the way, nor share its block with another.
TEST(TextEditing, BigTextsGrowAndHandTheirMemoryOn) {
  constexpr std::size_t mb = std::size_t{1} << 20;
  const auto filled = [](std::size_t n, char seed) {
    std::string bytes(n, 'x');
    for (std::size_t i = 0; i < n; i += 4099) bytes[i] = static_cast<char>(seed + i % 7);
    for (std::size_t i = 61; i < n; i += 97) bytes[i] = '\n';
    return bytes;
  };
  const auto expectText = [](const TextBuffer& buffer, const std::string& text) {
    ASSERT_EQ(buffer.size(), text.size());
    ASSERT_TRUE(buffer.slice(0, text.size()) == text);
    ASSERT_EQ(buffer.lineCount(), static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  };
  const auto blockOf = [](TextBuffer& buffer) { return buffer.roomAt(0, 0); };

  TextBuffer::dropSetAside();
  TextBuffer first;
  std::string text = filled(mb, 'a');
  first.insert(0, text.data(), text.size());
  const std::string more = filled(20 * mb, 'b');  // past the heap's share
  first.insert(text.size() / 2, more.data(), more.size());
  text.insert(text.size() / 2, more);
  const std::string front = filled(30 * mb, 'c');  // a moved block, its room ahead of the text
  first.insert(0, front.data(), front.size());
  text.insert(0, front);
  expectText(first, text);
  first.clear();

  struct Row {
    const char* name;
    std::size_t bytes;
    std::optional<bool> takesTheBlock;  // none: grown, so moved on
  };
  const Row rows[] = {
      {"far smaller: the block would hold its pages for nothing", 10 * mb, false},
      {"about its size", 40 * mb, true},
      {"bigger: taken and grown", 90 * mb, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TextBuffer::dropSetAside();
    TextBuffer gone;
    gone.insert(0, text.data(), text.size());
    char* const goneBlock = blockOf(gone);
    gone.clear();
    TextBuffer next;
    const std::string bytes = filled(row.bytes, 'd');
    next.insert(0, bytes.data(), bytes.size());
    if (row.takesTheBlock) {
      EXPECT_EQ(blockOf(next) == goneBlock, *row.takesTheBlock);
    }
    TextBuffer other;  // made meanwhile: never the block in use
    other.insert(0, more.data(), more.size());
    EXPECT_NE(blockOf(other), blockOf(next));
    expectText(next, bytes);
    expectText(other, more);
  }

  // The line index of a big text gone likewise: given where about its room is asked for, and never
  // that of a text still there.
  TextBuffer::dropSetAside();
  const std::string lines(1500000, '\n');
  TextBuffer gone;
  gone.insert(0, lines.data(), lines.size());
  TextBuffer kept;
  kept.insert(0, lines.data(), lines.size());
  gone.clear();
  EXPECT_EQ(TextBuffer::takeSetAsideIndex(100000).capacity(), 0u) << "far more room than asked for";
  std::vector<std::size_t> index = TextBuffer::takeSetAsideIndex(1200000);
  EXPECT_GE(index.capacity(), 1200000u);
  EXPECT_TRUE(index.empty());
  index.assign(1200000, 7);
  expectText(kept, lines);
  EXPECT_EQ(TextBuffer::takeSetAsideIndex(1200000).capacity(), 0u) << "given twice";
  TextBuffer::dropSetAside();
}

TEST(TextEditing, CursorAndAnchorFollowEdits) {
  struct Row {
    const char* name;
    std::size_t cursor, anchor;  // in "0123456789"
    bool insert;
    std::size_t pos, n;
    std::size_t cursorAfter, anchorAfter;
  };
  // A position inside an erased range falls back to its start: erasing 2 bytes at 4 takes a cursor
  // at 5 to 4, while an anchor at 8 only moves to 6.
  const Row rows[] = {
      {"insert before both", 5, 7, true, 2, 3, 8, 10},
      {"insert at the cursor moves it along", 5, 5, true, 5, 3, 8, 8},
      {"insert behind both", 2, 3, true, 6, 3, 2, 3},
      {"erase before both", 5, 7, false, 0, 2, 3, 5},
      {"erase around the cursor", 5, 8, false, 4, 2, 4, 6},
      {"erase of the whole selection", 3, 6, false, 2, 5, 2, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TextEditing edit;
    edit.insert(0, "0123456789", 10);
    edit.select(row.anchor, row.cursor);
    if (row.insert) {
      edit.insert(row.pos, "xxx", row.n);
    } else {
      edit.erase(row.pos, row.n);
    }
    EXPECT_EQ(edit.cursor(), row.cursorAfter);
    EXPECT_EQ(edit.anchor(), row.anchorAfter);
  }
}

TEST(TextEditing, StepsAndTypingUndoAsOne) {
  TextEditing edit;
  edit.insert(0, "old\n", 4);
  edit.resetChanged();

  edit.beginStep();  // a file going in piece by piece
  for (const char* piece : {"one\n", "two\n", "three"}) {
    // An insert at the cursor carries it along, so the pieces line up one after the other without
    // the test moving it.
    edit.insert(edit.cursor(), piece, std::strlen(piece));
    EXPECT_FALSE(edit.undo()) << "an undo given while the step is open would split it";
  }
  edit.endStep();
  EXPECT_TRUE(edit.isChanged());
  edit.setCursor(0);
  // The true marks typing: single characters typed in a row join into one undo step, apart from
  // the step closed above.
  for (const char* typed : {"a", "b", "c"}) edit.replaceSelection(typed, true);
  // 99 lies beyond the end; slice then gives what there is.
  EXPECT_EQ(edit.text().slice(0, 99), "abcold\none\ntwo\nthree");

  ASSERT_TRUE(edit.undo());
  EXPECT_EQ(edit.text().slice(0, 99), "old\none\ntwo\nthree");
  ASSERT_TRUE(edit.undo());
  EXPECT_EQ(edit.text().slice(0, 99), "old\n");
  EXPECT_EQ(edit.text().lineCount(), 2u);

  edit.select(0, 2);  // typing over a selection: erase and insert undo together
  edit.replaceSelection("X", true);
  EXPECT_EQ(edit.text().slice(0, 99), "Xd\n");
  ASSERT_TRUE(edit.undo());
  EXPECT_EQ(edit.text().slice(0, 99), "old\n");

  // Clearing drops the undo steps and the changed mark along with the text, and leaves one empty
  // line.
  edit.clear();
  EXPECT_FALSE(edit.isChanged());
  EXPECT_FALSE(edit.undo());
  EXPECT_EQ(edit.text().lineCount(), 1u);
}

// Every kind of step undone to the start and redone to the end passes through the same texts; a new
// edit after an undo leaves nothing to redo, and an open step refuses redo as it refuses undo.
TEST(TextEditing, RedoRetracesUndoUntilANewEdit) {
  TextEditing edit;
  std::vector<std::string> texts;
  auto done = [&] { texts.push_back(edit.text().slice(0, SIZE_MAX)); };
  edit.insert(0, "old report\n", 11);
  done();  // undo goes no further back than this: a clearing of the whole text keeps one text
  edit.beginStep();  // a new report replaces it
  edit.eraseAll();
  edit.insert(0, "one\ntwo\n", 8);
  edit.endStep();
  done();
  edit.setCursor(4);
  for (const char* typed : {"a", "b"}) edit.replaceSelection(typed, true);
  done();
  edit.erase(0, 2);
  done();
  edit.select(1, 5);
  edit.replaceSelection("XY");
  done();

  for (std::size_t i = texts.size() - 1; i > 0; --i) {
    ASSERT_TRUE(edit.undo());
    ASSERT_EQ(edit.text().slice(0, SIZE_MAX), texts[i - 1]) << i;
  }
  EXPECT_FALSE(edit.undo());
  for (std::size_t i = 1; i < texts.size(); ++i) {
    ASSERT_TRUE(edit.redo());
    ASSERT_EQ(edit.text().slice(0, SIZE_MAX), texts[i]) << i;
    expectSameText(edit.text(), texts[i]);
  }
  EXPECT_FALSE(edit.redo());

  ASSERT_TRUE(edit.undo());
  edit.beginStep();
  EXPECT_FALSE(edit.redo()) << "a step of the program is open";
  edit.endStep();
  ASSERT_TRUE(edit.undo());
  edit.setCursor(0);
  edit.replaceSelection("z", true);  // typing next to an undone edit
  EXPECT_FALSE(edit.redo());
  EXPECT_EQ(edit.text().slice(0, SIZE_MAX), "z" + texts[texts.size() - 3]);
}

// Undo never waits on a copy of a huge insertion for redo: a whole text goes aside as it is, one
// above kept text too big to copy leaves nothing to redo, and undo itself always goes through.
TEST(TextEditing, UndoOfAHugeInsertionKeepsRedoOnlyWhereItCostsNoCopy) {
  const std::string report(std::size_t{20} << 20, 'r');
  for (const bool kept : {false, true}) {
    SCOPED_TRACE(kept ? "above kept results" : "the whole text");
    TextEditing edit;
    if (kept) edit.insert(0, "kept\n", 5);
    edit.setCursor(0);
    edit.beginStep();
    edit.insert(0, report.data(), report.size());
    edit.endStep();
    ASSERT_TRUE(edit.undo());
    EXPECT_EQ(edit.text().slice(0, SIZE_MAX), kept ? "kept\n" : "");
    EXPECT_EQ(edit.redo(), !kept);
    EXPECT_EQ(edit.text().size(), kept ? 5 : report.size());
  }
}

// The lines an edit reports as changed cover every line that did change; the estimate updated after
// each edit gives every line's first row and every row's line as one counted from the text itself:
// edits of one line, of many, at both ends, undo and the whole text.
TEST(TextEditing, RowEstimateKeptThroughEditsIsTheOneOfTheText) {
  std::mt19937 rng(7);
  TextEditing edit;
  std::string text;
  for (int i = 0; i < 1500; ++i) text += std::string(rng() % 40, 'w') + "\n";
  edit.insert(0, text.data(), text.size());
  constexpr double perRow = 7.5;
  RowEstimate estimate;
  estimate.build(edit.text(), perRow);
  edit.takeChangedLines();
  auto rowsOf = [&](std::size_t bytes) { return std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(bytes / perRow))); };
  const std::string pieces[] = {"a", "\n", "abc\n\n", std::string(300, 'x'), "line\nnext\n" + std::string(700, '\n')};
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE(step);
    const TextBuffer& buffer = edit.text();
    const std::vector<std::string> before = linesOf(buffer);
    const std::size_t size = buffer.size();
    const std::size_t pick = rng() % 20;
    const std::size_t pos = pick == 0 ? 0 : pick == 1 ? size : std::uniform_int_distribution<std::size_t>(0, size)(rng);
    if (pick == 2) {
      edit.undo();
    } else if (pick == 3) {
      edit.beginStep();
      edit.eraseAll();
      edit.endStep();
      if (rng() % 2) edit.undo();
    } else if (pick < 12 || size < 100) {
      const std::string& piece = pieces[rng() % std::size(pieces)];
      edit.insert(pos, piece.data(), piece.size());
    } else {
      edit.erase(pos, std::uniform_int_distribution<std::size_t>(1, rng() % 4 ? 20 : 5000)(rng));
    }
    const TextBuffer::ChangedLines changed = edit.takeChangedLines();
    const std::vector<std::string> after = linesOf(buffer);
    if (changed.first == TextBuffer::ChangedLines::npos) {
      ASSERT_EQ(after, before);
    } else {
      const std::size_t same = std::min({changed.first, before.size(), after.size()});
      ASSERT_TRUE(std::equal(before.begin(), before.begin() + same, after.begin()));
      ASSERT_LE(changed.keptAtEnd, std::min(before.size(), after.size()));
      ASSERT_TRUE(std::equal(before.end() - changed.keptAtEnd, before.end(), after.end() - changed.keptAtEnd));
    }
    estimate.update(buffer, changed);

    std::vector<std::size_t> firstRow{0};
    for (std::size_t line = 0; line < buffer.lineCount(); ++line) {
      firstRow.push_back(firstRow.back() + rowsOf(buffer.lineEnd(line) - buffer.lineStart(line)));
    }
    ASSERT_EQ(estimate.rows(), firstRow.back());
    for (int probe = 0; probe < 30; ++probe) {
      const std::size_t line = probe == 0 ? buffer.lineCount() - 1 : rng() % buffer.lineCount();
      ASSERT_EQ(estimate.rowsBefore(buffer, line), firstRow[line]) << line;
      const std::size_t row = probe == 0 ? firstRow.back() + 3 : rng() % firstRow.back();
      const std::size_t holder = std::min<std::size_t>(
          static_cast<std::size_t>(std::upper_bound(firstRow.begin(), firstRow.end(), row) - firstRow.begin()) - 1,
          buffer.lineCount() - 1);
      ASSERT_EQ(estimate.lineOfRow(buffer, row), std::make_pair(holder, firstRow[holder])) << row;
    }
  }
}

}  // namespace
