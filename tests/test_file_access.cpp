// fileAccess: whether a path exists and whether it can be written, changing nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>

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

}  // namespace
