// fileAccess: whether a path exists and whether it can be written, changing nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "app/fileAccess.h"
#include "support/fixtures.h"

namespace {

TEST(FileAccess, TellsMissingFromReadOnlyFromWritable) {
  TempDir dir;
  writeFile(dir / "writable", "x");
  writeFile(dir / "readonly", "x");
  chmod((dir / "readonly").c_str(), 0444);
  writeFile(dir / "shared", "x");
  chmod((dir / "shared").c_str(), 0666);
  struct Row {
    const char* name;
    std::string path;
    int expected;
  };
  const Row rows[] = {
      {"missing", dir / "missing", 0},
      {"writable file", dir / "writable", 1},
      {"directory", dir.path(), -1},
      // Regression: a device was opened for writing just to find out.
      {"device", "/dev/null", -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(fileAccess(row.path), row.expected);
  }
  // Permission bits do not stop root: the read-only case runs as an unprivileged user.
  EXPECT_EQ(runAsNobody([&] { return fileAccess(dir / "readonly") == -1 && fileAccess(dir / "shared") == 1 ? 0 : 1; }),
            0);
  EXPECT_EQ(readFile(dir / "writable"), "x");
}

// Regression: the writable test opened the file, so every watcher saw it opened and written.
TEST(FileAccess, OpensNothingAFileWatcherWouldSee) {
  TempDir dir;
  writeFile(dir / "watched", "x");
  const int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watcher, 0);
  ASSERT_GE(inotify_add_watch(watcher, (dir / "watched").c_str(), IN_OPEN | IN_CLOSE_WRITE | IN_MODIFY), 0);
  EXPECT_EQ(fileAccess(dir / "watched"), 1);
  char events[4096];
  EXPECT_LT(read(watcher, events, sizeof events), 0) << "the file was opened";
  close(watcher);
}

}  // namespace
