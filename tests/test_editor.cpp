// The external editor launch: which word of a display line is handed on, that it reaches the user's
// command file whole whatever it holds, and that the session is the program's no longer.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "app/editorLaunch.h"
#include "support/fixtures.h"

namespace {

namespace fs = std::filesystem;

// Every "@" of text becomes root.
std::string withRoot(std::string text, const std::string& root) {
  // The search resumes behind the inserted root, so an "@" inside root itself is not replaced
  // again. With root "/t", "@/a @" becomes "/t/a /t".
  for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at + root.size())) {
    text.replace(at, 1, root);
  }
  return text;
}

// A command file in dir that records what it was given in dir/record: each value on a line of its own.
void writeRecordingScript(const std::string& dir, const std::string& values) {
  // The values are shell text that the command file expands when it runs. The record is written
  // under another name and then renamed, so waitForRecord cannot see it half written.
  writeFile(dir + "/edit_cmd.cmd", "printf '%s\\n' " + values + " > '" + dir + "/record.new' && mv '" + dir +
                                       "/record.new' '" + dir + "/record'\n");
}

// What the command file recorded, waiting for it at most 10 s; nullopt when it never ran.
std::optional<std::string> waitForRecord(const std::string& dir) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fs::exists(dir + "/record")) {
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::string text = readFile(dir + "/record");
  // Removed so that the next launch in the same directory is judged by its own record and not by
  // this one.
  fs::remove(dir + "/record");
  return text;
}

struct LaunchRow {
  const char* name;
  std::string line;      // "@" is the test directory
  std::string expected;  // the name the command file gets
};

TEST(EditorLaunch, HandsTheFirstExistingWordToTheCommandFileUnchanged) {
  TempDir dir;
  ScopedCurrentDir cwd(dir.path());
  // The argument count comes first, so a name that the shell split or expanded into several words
  // shows even if its first part looks right.
  writeRecordingScript(dir.path(), "\"$#\" \"$1\"");
  // Each name holds characters a shell would act on; several would create a file called pwned if
  // they were run. None has a blank, which would split the word, or an "@", which withRoot would
  // replace.
  const char* specialNames[] = {
      "and&echo>pwned",           "semi;touch>pwned",    "dollar$(touch${IFS}pwned)", "back`touch${IFS}pwned`",
      "quote\"double'single",     "caret^x%PATH%!y!",    "pipe|tee>pwned(1)",         "eq=a,b",
      "star*?[x]~#",
  };
  for (const char* name : {"top.txt", "42", "sub/inner", "readonly"}) writeFile(dir / name, "x\n");
  fs::permissions(dir / "readonly", fs::perms::owner_read);
  for (const char* name : specialNames) writeFile(dir / name, "x\n");

  // In the first row the date, the time and 17 name no file, so the path is the first word that
  // exists. In the third, 42 does exist in the current directory and stands before the path.
  std::vector<LaunchRow> rows = {
      {"report file line: the path as the line shows it", "2024/03/15  09:00:00  17          @/top.txt",
       "@/top.txt"},
      {"the line end is a separator", "@/top.txt\r\n", "@/top.txt"},
      {"a size that names a file of the current directory wins", "2024/03/15  09:00:00  42    @/top.txt", "42"},
      {"directories are passed over", "missing @/sub // / @/top.txt", "@/top.txt"},
      {"a read-only file", "\t@/readonly", "@/readonly"},
  };
  for (const char* name : specialNames) {
    // "x" names nothing, so the special name is the first match. The existing file behind it would
    // be handed on if the special name were missed or cut short.
    rows.push_back({name, std::string("x  @/") + name + " @/top.txt", std::string("@/") + name});
  }

  for (const LaunchRow& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(launchEditor(withRoot(row.line, dir.path())), 0);
    // A timeout gives nullopt, which equals no string, so a command file that never ran fails here
    // as well.
    EXPECT_EQ(waitForRecord(dir.path()), "1\n" + withRoot(row.expected, dir.path()) + "\n");
  }
  EXPECT_FALSE(fs::exists(dir / "pwned")) << "a second command ran";
  EXPECT_FALSE(fs::exists(dir / "pwned(1)")) << "a second command ran";
}

TEST(EditorLaunch, StartsNothingWithoutAnExistingWord) {
  TempDir dir;
  ScopedCurrentDir cwd(dir.path());
  // A working command file is in place, so only the line can be the reason that nothing starts.
  writeRecordingScript(dir.path(), "\"$1\"");
  writeFile(dir / "my file", "x\n");
  fs::create_directory(dir / "sub");
  // The file "my file" exists, but the line splits into "@/my" and "file", and neither does. In
  // the last row "/", "//" and "///" all name the root directory, which is passed over like any
  // other.
  const LaunchRow rows[] = {
      {"empty line", "", ""},
      {"blanks only", " \t\r\n", ""},
      {"the header's quotes belong to the word", "Searching in \"@/\"", ""},
      {"a path with a blank is two words", "@/my file", ""},
      {"no such file", "2024/03/15  09:00:00  42  @/gone.txt", ""},
      {"only directories", "x = a / b; // see @ and @/sub ///", ""},
  };
  for (const LaunchRow& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(launchEditor(withRoot(row.line, dir.path())), 1);
  }
  EXPECT_FALSE(fs::exists(dir / "record"));
}

TEST(EditorLaunch, FindsTheCommandFileInPathWhenTheCurrentDirectoryHasNone) {
  TempDir scripts;
  TempDir work;
  ScopedCurrentDir cwd(work.path());
  // The first entry does not exist and has to be skipped. The old PATH stays at the end because
  // the command file itself needs mv.
  ScopedEnv path("PATH", "/nonexistent:" + scripts.path() + ":" + std::getenv("PATH"));
  writeRecordingScript(scripts.path(), "\"$1\"");
  writeFile(work / "notes.txt", "x\n");
  ASSERT_EQ(launchEditor("notes.txt"), 0);
  // The relative name arrives as it stood in the line, not turned into a full path.
  EXPECT_EQ(waitForRecord(scripts.path()), "notes.txt\n");
}

TEST(EditorLaunch, RunsInASessionOfItsOwnWithoutTerminalAndLeavesNoChild) {
  TempDir dir;
  ScopedCurrentDir cwd(dir.path());
  // Using $$ reads the descriptors of the shell itself, not those of the command substitution. The
  // command name in stat is in parentheses and may hold blanks, so everything up to the last ") "
  // is cut off before the rest is split; $4 is then the session and $5 the terminal.
  writeFile(dir / "edit_cmd.cmd",
            "f0=$(readlink /proc/$$/fd/0); f1=$(readlink /proc/$$/fd/1); f2=$(readlink /proc/$$/fd/2)\n"
            "stat=$(cat /proc/$$/stat); set -- ${stat##*) }\n"
            "printf '%s\\n' \"$f0\" \"$f1\" \"$f2\" \"$4\" \"$5\" > record.new && mv record.new record\n");
  writeFile(dir / "notes.txt", "x\n");
  ASSERT_EQ(launchEditor("notes.txt"), 0);
  // Fields after the command name: state, parent, group, session, terminal.
  const std::optional<std::string> record = waitForRecord(dir.path());
  ASSERT_TRUE(record.has_value());
  const std::string ownSession = std::to_string(getsid(0));
  // "/dev/null" and its line end make 10 characters, three times for input, output and errors.
  EXPECT_EQ(record->substr(0, 30), "/dev/null\n/dev/null\n/dev/null\n");
  const std::string rest = record->substr(30);
  const std::string session = rest.substr(0, rest.find('\n'));
  EXPECT_NE(session, ownSession);
  EXPECT_EQ(rest.substr(rest.find('\n') + 1), "0\n") << "the session has a terminal";
  int status = 0;
  // With WNOHANG a child still running would give 0 and an ended one its process id; -1 with
  // ECHILD means there is no child at all.
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1) << "a child of ours is left";
  EXPECT_EQ(errno, ECHILD);
}

}  // namespace
