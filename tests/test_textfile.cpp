#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "platform/textfile.h"
#include "support/fixtures.h"

namespace {

using namespace std::string_literals;

// Each read gives at most what was asked for; together they give the text with CR LF as "\n".
TEST(TextFile, ReadsGiveTheTranslatedText) {
  TempDir dir;
  const struct {
    const char* name;
    std::string input;
    std::size_t size;
    std::string expected;
  } rows[] = {
      {"CR LF", "one\r\ntwo\r\n", 16, "one\ntwo\n"},
      {"lone CR stays", "a\rb\r\n", 16, "a\rb\n"},
      {"CR CR LF", "a\r\r\nb\n", 16, "a\r\nb\n"},
      {"CR LF split between two reads", "abc\r\nd", 4, "abc\nd"},
      {"lone CR at the end of a read", "ab\rc", 3, "ab\rc"},
      {"a read that gives only the held CR", "a\r\r\nb", 2, "a\r\nb"},
      {"lone CR at the end of the file", "ab\r", 3, "ab\r"},
      {"text longer than many reads", std::string(3 * textBufferSize, 'z') + "\r\n", textBufferSize,
       std::string(3 * textBufferSize, 'z') + "\n"},
      {"NUL and 0x1A are text, at the end too", "a\0\x1a\r\n\x1a"s, 16, "a\0\x1a\n\x1a"s},
      {"empty file", "", 16, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    writeFile(dir / "input", row.input);
    TextFile* file = textOpen((dir / "input").c_str(), "r");
    ASSERT_NE(file, nullptr);
    std::string text;
    std::vector<char> buffer(row.size);
    for (std::size_t got; (got = textRead(file, buffer.data(), row.size)) > 0;) {
      EXPECT_LE(got, row.size);
      text.append(buffer.data(), got);
    }
    EXPECT_EQ(text, row.expected);
    EXPECT_EQ(textClose(file), 0);
  }
}

TEST(TextFile, WriterTurnsNewlineIntoCrLf) {
  TempDir dir;
  const std::string longText(20000, 'p');
  std::string manyLines;
  std::string manyLinesWritten;
  for (int i = 0; i < 30000; ++i) {
    manyLines += "ab\n";
    manyLinesWritten += "ab\r\n";
  }
  struct Row {
    const char* name;
    std::function<void(TextFile*)> write;
    // The raw bytes in the file. The first printf row returns 8 for its text although 9 bytes are
    // written, and a CR already before a newline gains a second one.
    std::string expected;
  };
  const Row rows[] = {
      {"newlines", [](TextFile* f) { EXPECT_EQ(textPuts(f, "a\nb\n\nc"), 0); }, "a\r\nb\r\n\r\nc"},
      {"CR LF written as it stands", [](TextFile* f) { textPuts(f, "x\r\n"); }, "x\r\r\n"},
      {"printf counts the text before the expansion",
       [](TextFile* f) { EXPECT_EQ(textPrintf(f, "%d: %s", 3, "line\n"), 8); }, "3: line\r\n"},
      {"printf longer than its stack buffer",
       [&](TextFile* f) { EXPECT_EQ(textPrintf(f, "%s\n", longText.c_str()), 20001); }, longText + "\r\n"},
      {"more than one buffer", [&](TextFile* f) { textPuts(f, manyLines.c_str()); }, manyLinesWritten},
      {"bytes as they stand, NUL too", [](TextFile* f) { EXPECT_EQ(textWrite(f, "a\0b\n", 4), 0); }, "a\0b\r\n"s},
      {"nothing", [](TextFile*) {}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    writeFile(dir / "out", "old contents that must go");
    TextFile* file = textOpen((dir / "out").c_str(), "w");
    ASSERT_NE(file, nullptr);
    row.write(file);
    EXPECT_EQ(textClose(file), 0);
    EXPECT_EQ(readFile(dir / "out"), row.expected);
  }
}

TEST(TextFile, NewFileTakesTheUmask) {
  TempDir dir;
  // The umask belongs to the whole process, so it is put back right after the open, before an
  // ASSERT can leave the test.
  const mode_t previous = umask(027);
  TextFile* file = textOpen((dir / "new").c_str(), "w");
  umask(previous);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(textClose(file), 0);
  struct stat status;
  ASSERT_EQ(stat((dir / "new").c_str(), &status), 0);
  // 027 takes the write bit from the group and all bits from others: 0666 becomes 0640.
  EXPECT_EQ(status.st_mode & 0777, 0640u);
}

// Regression: a report opened for writing must never be sent through a planted link onto another file.
TEST(TextFile, WriteRefusesASymbolicLink) {
  TempDir dir;
  writeFile(dir / "victim", "keep me");
  ASSERT_EQ(symlink((dir / "victim").c_str(), (dir / "report").c_str()), 0);
  // Cleared so that an ELOOP left by an earlier call cannot pass for this one's.
  errno = 0;
  EXPECT_EQ(textOpen((dir / "report").c_str(), "w"), nullptr);
  EXPECT_EQ(errno, ELOOP);
  EXPECT_EQ(readFile(dir / "victim"), "keep me");
}

// Regression: opening a fifo waits for its other end, which would hang the search.
TEST(TextFile, RefusesWhatIsNoRegularFileWithoutBlocking) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0666), 0);
  std::filesystem::create_directory(dir / "folder");
  struct Row {
    const char* name;
    std::string path;
    const char* mode;
  };
  const Row rows[] = {
      {"fifo for reading", dir / "pipe", "r"},
      {"fifo for writing", dir / "pipe", "w"},
      {"directory for reading", dir / "folder", "r"},
      {"device for writing", "/dev/null", "w"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Opened on a second thread so that a blocked open can be timed. Both branches call get()
    // before the iteration ends, so the reference to row stays valid.
    auto opened = std::async(std::launch::async, [&] { return textOpen(row.path.c_str(), row.mode); });
    if (opened.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      // Give the blocked open its other end, so the test can end.
      const int other = open(row.path.c_str(), O_RDWR | O_NONBLOCK);
      ADD_FAILURE() << "the open blocked";
      TextFile* file = opened.get();
      if (file != nullptr) textClose(file);
      if (other >= 0) close(other);
      continue;
    }
    EXPECT_EQ(opened.get(), nullptr);
  }
}

TEST(TextFile, MissingFileCannotBeRead) {
  TempDir dir;
  errno = 0;
  EXPECT_EQ(textOpen((dir / "missing").c_str(), "r"), nullptr);
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
