// Whole files as bytes: which files a read takes, and that a replacement that fails leaves the old
// file whole and no temporary behind.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/fileBytes.h"
#include "support/fixtures.h"

// This binary is linked with write() wrapped, so a test can have every write take nothing.
std::atomic<bool> writesTakeNothing{false};
extern "C" ssize_t __real_write(int fd, const void* bytes, size_t count);
extern "C" ssize_t __wrap_write(int fd, const void* bytes, size_t count) {
  if (!writesTakeNothing.load()) return __real_write(fd, bytes, count);
  errno = 0;  // a write that takes nothing tells no error
  return 0;
}

namespace {

namespace fs = std::filesystem;

TEST(ReadRegularFile, TakesRegularFilesWithinTheLimitOnly) {
  TempDir dir;
  writeFile(dir / "text", "a\rb");
  writeFile(dir / "exact", "1234");
  writeFile(dir / "over", "12345");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  const struct {
    const char* name;
    std::string path;
    int error;  // 0: read
    std::string bytes;
  } rows[] = {
      {"a file", dir / "text", 0, "a\rb"},
      {"a file of the limit", dir / "exact", 0, "1234"},
      {"a file over the limit", dir / "over", EFBIG, ""},
      {"a fifo, without waiting for a writer", dir / "fifo", EINVAL, ""},
      {"a directory", dir.path(), EISDIR, ""},
      {"a device", "/dev/zero", EINVAL, ""},
      {"a size of 0 that reads on and on", "/proc/self/pagemap", EFBIG, ""},
      {"missing", dir / "missing", ENOENT, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::string bytes = "stale";
    errno = 0;
    EXPECT_EQ(readRegularFile(row.path.c_str(), 4, &bytes), row.error == 0);
    if (row.error != 0) {
      EXPECT_EQ(errno, row.error);
    }
    EXPECT_EQ(bytes, row.bytes);
  }
}

// The names in dir other than the given one.
std::vector<std::string> othersIn(const std::string& dir, const std::string& name) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename() != name) names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST(ReplaceFileWith, AFailedWriteLeavesTheOldFileWholeAndNoTemporary) {
  TempDir dir;
  const std::string file = dir / "results";
  writeFile(file, "old text");
  chmod(file.c_str(), 0640);
  // Root saving a user's file leaves it the user's (only root can give a file away).
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(file.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  }
  failFileWritesForTest(1);
  EXPECT_EQ(replaceFileWith(file, "new text"), ENOSPC);
  failFileWritesForTest(0);
  EXPECT_EQ(readFile(file), "old text");
  EXPECT_EQ(othersIn(dir.path(), "results"), std::vector<std::string>{});

  EXPECT_EQ(replaceFileWith(file, "new text"), 0);
  EXPECT_EQ(readFile(file), "new text");
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_uid, root ? nobody->pw_uid : geteuid());
  EXPECT_EQ(othersIn(dir.path(), "results"), std::vector<std::string>{});
}

TEST(ReplaceFileWith, CleansUpATemporaryOfAProcessThatWasKilled) {
  TempDir dir;
  const std::string file = dir / "VELDSPAR.INI";
  writeFile(file, "old");
  // A process that is gone: a child that has ended and been reaped.
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  const std::string stale = file + ".new-" + std::to_string(gone) + "-0";
  writeFile(stale, "half");
  ASSERT_EQ(replaceFileWith(file, "new"), 0);
  EXPECT_EQ(readFile(file), "new");
  EXPECT_EQ(othersIn(dir.path(), "VELDSPAR.INI"), std::vector<std::string>{});
}

TEST(ReplaceFileWith, AWritableFileInADirectoryThatTakesNoNewFileIsRewrittenInPlace) {
  TempDir dir;
  const std::string locked = dir / "locked";
  const std::string file = locked + "/VELDSPAR.INI";
  writeFile(file, "a longer old text");
  chmod(file.c_str(), 0666);
  chmod(locked.c_str(), 0555);
  chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(runAsNobody([&] { return replaceFileWith(file, "new"); }), 0);
  EXPECT_EQ(readFile(file), "new");
  // A read-only file in such a directory stays as it was.
  chmod(file.c_str(), 0644);
  EXPECT_EQ(runAsNobody([&] { return replaceFileWith(file, "other"); }), EACCES);
  EXPECT_EQ(readFile(file), "new");
  chmod(locked.c_str(), 0755);
}

// Numbered lines, as many as asked.
std::string numberedLines(int count, const char* word) {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::string(word) + " line " + std::to_string(i) + "\r\n";
  return text;
}

// In place, a content that cannot fit is refused before a byte of the old file is touched; one that
// fits, shorter ones too, replaces it exactly.
TEST(ReplaceFileWith, AnInPlaceRewriteStartsOnlyWhenTheWholeContentFits) {
  const std::string old = numberedLines(10000, "old");  // about 180 kB
  const std::string larger = numberedLines(30000, "new");  // past the room there is
  const std::string shorter = numberedLines(2000, "new");
  const struct {
    const char* name;
    Cramped how;
    int error;
  } rows[] = {{"a file-size limit", Cramped::sizeLimit, EFBIG}, {"a full disk", Cramped::fullDisk, ENOSPC}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const int result = runCramped(row.how, old, [&](const std::string& file) {
      if (replaceFileWith(file, larger) != row.error) return 1;
      if (readFile(file) != old) return 2;
      if (replaceFileWith(file, shorter) != 0) return 3;
      return readFile(file) == shorter ? 0 : 4;
    });
    if (result == cannotMount) {
      ADD_FAILURE() << "no tmpfs could be mounted here";
      continue;
    }
    EXPECT_EQ(result, 0);
  }
}

// A replacement written in pieces: the old file stays as it was until the commit, and one abandoned
// (or dropped) leaves it and no temporary. In place, the size declared at the start is what must fit:
// one that cannot is refused before a byte of the old file is touched.
TEST(FileReplacement, PiecesReplaceTheFileOnlyWhenCommitted) {
  TempDir dir;
  const std::string file = dir / "results";
  writeFile(file, "old text");
  {
    FileReplacement replacement;
    ASSERT_EQ(replacement.open(file, 8), 0);
    EXPECT_EQ(replacement.write("new ", 4), 0);
    EXPECT_EQ(readFile(file), "old text");
    EXPECT_EQ(replacement.write("text", 4), 0);
    EXPECT_EQ(replacement.commit(), 0);
  }
  EXPECT_EQ(readFile(file), "new text");
  for (const bool abandoned : {true, false}) {
    FileReplacement replacement;
    ASSERT_EQ(replacement.open(file, 5), 0);
    EXPECT_EQ(replacement.write("other", 5), 0);
    if (abandoned) replacement.abandon();
  }
  EXPECT_EQ(readFile(file), "new text");
  EXPECT_EQ(othersIn(dir.path(), "results"), std::vector<std::string>{});

  const std::string old = numberedLines(10000, "old");
  const std::string piece = numberedLines(1000, "new");
  const int result = runCramped(Cramped::sizeLimit, old, [&](const std::string& cramped) {
    FileReplacement tooLarge;
    if (tooLarge.open(cramped, old.size() + 20 * piece.size()) != EFBIG) return 1;
    if (readFile(cramped) != old) return 2;
    FileReplacement fitting;
    if (fitting.open(cramped, 3 * piece.size()) != 0) return 3;
    for (int i = 0; i < 3; ++i) {
      if (fitting.write(piece.data(), piece.size()) != 0) return 4;
    }
    if (fitting.commit() != 0) return 5;
    return readFile(cramped) == piece + piece + piece ? 0 : 6;
  });
  EXPECT_EQ(result, 0);
}

// In a sticky directory that others may write, a link that neither the user nor the directory's
// owner made is not followed: the save is refused and nothing is written anywhere. Every other link
// leads the save to its file.
TEST(ReplaceFileWith, ALinkPlantedInASharedDirectoryIsNotFollowed) {
  const passwd* nobody = getpwnam("nobody");
  ASSERT_NE(nobody, nullptr);
  const uid_t other = nobody->pw_uid;
  const uid_t me = geteuid();
  const struct {
    const char* name;
    mode_t dirMode;
    uid_t dirOwner;
    uid_t linkOwner;
    bool viaOwnLink;  // the save names a link of the user's own that leads to the planted one
    bool followed;
  } rows[] = {
      {"another user's link in a sticky shared directory", 01777, me, other, false, false},
      {"the same, reached through a link of the user's own", 01777, me, other, true, false},
      {"the user's own link there", 01777, me, me, false, true},
      {"a link of the directory's owner", 01777, other, other, false, true},
      {"another user's link in a shared directory without the sticky bit", 0777, me, other, false, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    const std::string shared = dir / "shared";
    writeFile(dir / "victim/important.txt", "important");
    fs::create_directory(shared);
    const std::string link = shared + "/out.vsk";
    fs::create_symlink(dir / "victim/important.txt", link);
    fs::create_symlink(dir / "victim/missing.txt", shared + "/new.vsk");
    ASSERT_EQ(lchown(link.c_str(), row.linkOwner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(lchown((shared + "/new.vsk").c_str(), row.linkOwner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(chown(shared.c_str(), row.dirOwner, static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(chmod(shared.c_str(), row.dirMode), 0);
    std::string saved = link;
    if (row.viaOwnLink) {
      saved = dir / "mine.vsk";
      fs::create_symlink(link, saved);
    }
    EXPECT_EQ(replaceFileWith(saved, "new"), row.followed ? 0 : linkNotFollowed);
    EXPECT_EQ(readFile(dir / "victim/important.txt"), row.followed ? "new" : "important");
    EXPECT_TRUE(fs::is_symlink(link));
    // A link to a file yet to be made.
    EXPECT_EQ(replaceFileWith(shared + "/new.vsk", "made"), row.followed ? 0 : linkNotFollowed);
    EXPECT_EQ(othersIn(dir / "victim", "important.txt"),
              row.followed ? std::vector<std::string>{"missing.txt"} : std::vector<std::string>{});
  }
}

// A write that takes nothing is a failure too: a new file cut short never replaces the old one, and
// a rewrite in place stops.
TEST(ReplaceFileWith, AWriteThatTakesNothingFailsTheReplacement) {
  TempDir dir;
  const std::string file = dir / "results";
  writeFile(file, "old text");
  writesTakeNothing = true;
  const int error = replaceFileWith(file, "new text");
  writesTakeNothing = false;
  EXPECT_NE(error, 0);
  EXPECT_EQ(readFile(file), "old text");
  EXPECT_EQ(othersIn(dir.path(), "results"), std::vector<std::string>{});
}

}  // namespace
