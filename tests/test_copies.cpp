// Copies of the program started in one directory, each searching a tree that holds it: none reads
// another's live report, and no file is read past the size it had when opened, so each report is
// the report of the same search run alone.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "support/fixtures.h"
#include "support/otherCopy.h"
#include "support/searchRun.h"

namespace {

// A tree whose walk writes more into its report than the report stream buffers before the walk
// reaches the current directory's own files: big/ comes first and fills it.
void writeTree(const TempDir& dir) {
  std::string big;
  for (int i = 0; i < 3000; ++i) big += "alpha line " + std::to_string(i) + "\n";
  writeFile(dir / "big/many.txt", big);
  writeFile(dir / "a.txt", "alpha 1\nbeta\nalpha 3\n");
  setModified(dir / "big/many.txt", 2024, 3, 15, 9, 0, 0);
  setModified(dir / "a.txt", 2024, 3, 15, 9, 0, 0);
}

std::string searchAlone(const std::string& tree) {
  SearchWindow& window = mainWindow();
  window.menuBar.uncheckItem(MI_KEEP_RESULTS);
  applyOptions({.path = tree, .lineFlag = 1});
  runSearchJob(&window);
  return window.display.text().str();
}

// Several copies in one directory, all inside their walks at once with their reports written in
// part ("__tmp__" and "__tmp__.<pid>" beside it), then all walking the directory that holds them.
TEST(Copies, CopiesSearchingTheirOwnDirectoryEachShowTheReportOfTheSearchAlone) {
  TempDir scratch;
  ScopedCurrentDir cwd(scratch.path());
  ScopedClock clock({searchTime});
  writeTree(scratch);
  const std::string tree = scratch.path() + "/";
  const std::string alone = searchAlone(tree);
  ASSERT_NE(alone.find("3: alpha 3\n"), std::string::npos);

  // Each stops once it has scanned a file: its report is partly on disk by then.
  std::vector<std::unique_ptr<OtherCopy>> copies;
  for (int i = 0; i < 3; ++i) {
    copies.push_back(std::make_unique<OtherCopy>(SearchOptions{.path = tree, .lineFlag = 1}, alone,
                                                 [] { return filesSearched != 0; }));
    ASSERT_TRUE(copies.back()->waitUntilInWalk());
  }
  for (auto& copy : copies) copy->release();
  for (std::size_t i = 0; i < copies.size(); ++i) EXPECT_EQ(copies[i]->finish(), 0) << "copy " << i;
}

// A live report held by another copy that keeps growing while the search passes: it is passed over
// under the shared name and under a name with a process id.
TEST(Copies, AGrowingReportThatAnotherCopyHoldsIsPassedOver) {
  TempDir scratch;
  ScopedCurrentDir cwd(scratch.path());
  ScopedClock clock({searchTime});
  writeFile(scratch / "a.txt", "alpha 1\nbeta\nalpha 3\n");
  setModified(scratch / "a.txt", 2024, 3, 15, 9, 0, 0);
  const std::string tree = scratch.path() + "/";
  const std::string alone = searchAlone(tree);

  for (const bool sharedName : {true, false}) {
    SCOPED_TRACE(sharedName ? "__tmp__" : "__tmp__.<pid>");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    std::fflush(nullptr);
    const pid_t holder = fork();
    if (holder == 0) {
      alarm(30);
      const std::string name = sharedName ? "__tmp__" : "__tmp__." + std::to_string(getpid());
      const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
      if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(2);
      std::string chunk;
      for (int i = 0; i < 100; ++i) chunk += "alpha from the other copy\r\n";
      if (write(fd, chunk.data(), chunk.size()) < 0 || write(ready[1], "r", 1) != 1) _exit(3);
      for (int i = 0; i < 200000; ++i) {
        if (write(fd, chunk.data(), chunk.size()) < 0) break;
      }
      pause();
      _exit(0);
    }
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    const std::string report = searchAlone(tree);
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    for (const auto& entry : std::filesystem::directory_iterator(scratch.path())) {
      if (entry.path().filename().string().rfind("__tmp__", 0) == 0) std::filesystem::remove(entry.path());
    }
    EXPECT_EQ(report, alone);
  }
}

// A file that another program appends to while it is read ends where it ended when it was opened.
TEST(Copies, AFileIsReadNoFurtherThanItsSizeWhenOpened) {
  TempDir scratch;
  const std::string path = scratch / "growing.txt";
  writeFile(path, "first\r\nsecond\n");
  TextFile* file = textOpen(path.c_str(), "r");
  ASSERT_NE(file, nullptr);
  {
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "third\n", 6), 6);
    close(fd);
  }
  std::string text;
  char buffer[4];
  for (std::size_t got; (got = textRead(file, buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  textClose(file);
  EXPECT_EQ(text, "first\nsecond\n");

  // A kernel file shows a size of 0 and is read to its end all the same.
  file = textOpen("/proc/self/status", "r");
  ASSERT_NE(file, nullptr);
  text.clear();
  for (std::size_t got; (got = textRead(file, buffer, sizeof buffer)) > 0;) text.append(buffer, got);
  textClose(file);
  EXPECT_EQ(text.rfind("Name:", 0), 0u);
}

}  // namespace
