// The main window's command handling: the option rules, Start and Stop, the file commands around an
// empty display, the edit items, the keys without menu items, the editor launch by double-click,
// About and Exit.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QWidget>
#include <QKeyEvent>
#include <algorithm>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "platform/IResourceLibrary.h"
#include "platform/spooler.h"
#include "platform/qt/native.h"
#include "support/fixtures.h"
#include "support/modal.h"
#include "support/searchRun.h"

namespace {

// Ties each option's menu item to the global flag behind it. SetUp clears both sides of these
// pairs, the option table test sets both sides, and checkedOptions compares them, so an option
// left out here would be neither reset between tests nor checked.
const std::vector<std::pair<unsigned long, std::int32_t*>> optionFlags = {
    {MI_CASE, &caseFlag},         {MI_ABSOLUTE, &absFlag},    {MI_SUBDIRS, &dirFlag},
    {MI_NOT, &notFlag},           {MI_NAME, &nameFlag},       {MI_LINE_NUMBERS, &lineFlag},
    {MI_IDLE, &idleFlag},         {MI_NEWER, &lessFlag},      {MI_OLDER, &moreFlag},
    {MI_SKIP_BINARY, &exeFlag},   {MI_FILES_ONLY, &whereFlag}, {MI_KEEP_RESULTS, &clearFlag},
    {MI_DEFAULT_COLORS, &default_color},
};

// Calls the window's handler directly instead of posting an event, so the handler has run by the
// time this returns. The result is the handler's own: false means the command was not taken, as
// with MI_NOTHING. A search or print that it started may still be running on its own thread, which
// is why callers wait on the menus and on IThread::runningCount().
bool command(SearchWindow& window, unsigned long id) {
  ICommandEvent event(id, ICommandEvent::menu, &window);
  return window.onCommand(event);
}

// The window is held by reference and the flags are globals, so what one test leaves behind can
// reach the next. SetUp restores the display text, the options and the menus, but not
// stopRequested, searchRunning, the search texts, colours or word wrap; tests that change those
// set or restore them on their own.
class CommandTest : public ::testing::Test {
 protected:
  // Also called by hand at the start of table rows, so it must be repeatable and may assume
  // nothing about the state it finds.
  void SetUp() override {
    window.display.removeAll();
    for (auto& [item, flag] : optionFlags) {
      *flag = 0;
      window.menuBar.checkItem(item, false);
    }
    // The menus as they stand with no job running: file commands, Configure and File on, Stop off.
    window.enableFileCommands(true);
    disableMenuItem(window.menuBar, MI_STOP);
    window.menuBar.enableItem(MI_CONFIGURE, true);
    window.menuBar.enableItem(MI_FILE, true);
  }

  // The option items that carry their check mark; each flag must agree with its mark.
  std::set<unsigned long> checkedOptions() {
    std::set<unsigned long> on;
    for (auto& [item, flag] : optionFlags) {
      const bool checked = window.menuBar.isItemChecked(item);
      // Any flag value other than 0 counts as on. The check is not fatal, so one run reports the
      // item number of each option whose flag and mark disagree.
      EXPECT_EQ(checked, *flag != 0) << item;
      if (checked) on.insert(item);
    }
    return on;
  }

  SearchWindow& window = mainWindow();
  // Must be declared before inScratch, which takes its path while the members are built in order.
  // Destruction runs in reverse, so the change of directory is undone before the directory object
  // goes. Relative names such as notes.txt are resolved here.
  TempDir scratch;
  ScopedCurrentDir inScratch{scratch.path()};
};

TEST_F(CommandTest, OptionItemsToggleAndSwitchTheirExclusionsOff) {
  // The set in after is the complete expected state, so an option not listed there must be off.
  struct Row {
    const char* name;
    std::set<unsigned long> before;
    unsigned long chosen;
    std::set<unsigned long> after;
  };
  // In the first row five options are on and files only is chosen: case, absolute, NOT and line
  // numbers go off, while subdirectories stays on beside the new mark.
  const Row rows[] = {
      {"files only clears the pattern options", {MI_CASE, MI_ABSOLUTE, MI_NOT, MI_LINE_NUMBERS, MI_SUBDIRS},
       MI_FILES_ONLY, {MI_FILES_ONLY, MI_SUBDIRS}},
      {"NAME clears NOT, line numbers and files only", {MI_NOT, MI_LINE_NUMBERS, MI_FILES_ONLY}, MI_NAME,
       {MI_NAME}},
      {"NAME chosen again only goes off", {MI_NAME}, MI_NAME, {}},
      {"NOT clears NAME", {MI_NAME}, MI_NOT, {MI_NOT}},
      {"line numbers clear NAME and files only", {MI_NAME, MI_FILES_ONLY}, MI_LINE_NUMBERS, {MI_LINE_NUMBERS}},
      {"case clears files only", {MI_FILES_ONLY}, MI_CASE, {MI_CASE}},
      {"ABSOLUTE clears files only", {MI_FILES_ONLY, MI_IDLE}, MI_ABSOLUTE, {MI_ABSOLUTE, MI_IDLE}},
      {"older replaces newer", {MI_NEWER}, MI_OLDER, {MI_OLDER}},
      {"older again leaves no age filter", {MI_OLDER}, MI_OLDER, {}},
      {"newer replaces older", {MI_OLDER}, MI_NEWER, {MI_NEWER}},
      {"independent options touch nothing else", {MI_CASE, MI_NEWER}, MI_SKIP_BINARY,
       {MI_CASE, MI_NEWER, MI_SKIP_BINARY}},
      {"an option that is on only goes off", {MI_FILES_ONLY, MI_SUBDIRS}, MI_FILES_ONLY, {MI_SUBDIRS}},
      {"keep results", {}, MI_KEEP_RESULTS, {MI_KEEP_RESULTS}},
      {"idle priority off", {MI_IDLE}, MI_IDLE, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The framework runs SetUp once per test, not per row. Without this call the subdirectories
    // option left on by the first row would turn up in the second row's result, which expects
    // MI_NAME alone.
    SetUp();
    for (auto& [item, flag] : optionFlags) {
      // Flag and mark are set directly rather than through command, so no exclusion rule acts
      // while the starting state is built. That allows line numbers and files only to be on
      // together, though choosing either one clears the other.
      if (row.before.count(item)) {
        *flag = 1;
        window.menuBar.checkItem(item, true);
      }
    }
    EXPECT_TRUE(command(window, row.chosen));
    EXPECT_EQ(checkedOptions(), row.after);
  }
}

TEST_F(CommandTest, DefaultColorsResetTheDisplayOnlyWhenSwitchedOn) {
  // Two colours are set first so that a reset shows as a change. The system colours themselves are
  // not named, just required to differ from these.
  window.display.setForegroundColor(IColor(10, 20, 30)).setBackgroundColor(IColor(200, 100, 50));
  command(window, MI_DEFAULT_COLORS);
  EXPECT_EQ(default_color, 1);
  const IColor systemFg = window.display.foregroundColor();
  const IColor systemBg = window.display.backgroundColor();
  EXPECT_FALSE(systemFg == IColor(10, 20, 30));
  EXPECT_FALSE(systemBg == IColor(200, 100, 50));

  // A new colour is needed before switching off: had the second command reset the display too,
  // this one would be lost.
  window.display.setForegroundColor(IColor(1, 2, 3));
  command(window, MI_DEFAULT_COLORS);  // off: the colours stay as shown
  EXPECT_EQ(default_color, 0);
  EXPECT_TRUE(window.display.foregroundColor() == IColor(1, 2, 3));
  // SetUp does not touch colours, so the foreground is put back here for the tests that follow.
  window.display.resetColor(IWindow::foreground);
}

TEST_F(CommandTest, StartRunsASearchAndGivesTheMenusBack) {
  writeFile(scratch / "tree/a.txt", "alpha\n");
  SearchOptions options;
  options.path = scratch / "tree/";
  for (const char* pattern : {"alpha", ""}) {
    SCOPED_TRACE(pattern);
    options.pattern = pattern;
    applyOptions(options);
    stopRequested = 1;  // left from an earlier stopped search
    ASSERT_TRUE(command(window, MI_START));
    EXPECT_EQ(stopRequested, 0);
    EXPECT_FALSE(window.menuBar.isItemEnabled(MI_START));
    EXPECT_FALSE(window.menuBar.isItemAvailable(MI_SAVE_AS));
    EXPECT_FALSE(window.menuBar.isItemAvailable(MI_PARAMETERS));
    // Waits for the menus and for the thread to end. After that the flag and the report can be
    // read without a search still changing them, and the next pattern starts with no thread left
    // over.
    ASSERT_TRUE(waitUntil([&] { return menusOfNoSearch(window) && IThread::runningCount() == 0; }));
    EXPECT_EQ(searchRunning, 0);
    const std::string report = window.display.text().str();
    if (*pattern) {
      EXPECT_NE(report.find("alpha\n"), std::string::npos) << report;
    } else {
      // Start tests nothing: an empty pattern is the search's own invalid-pattern report.
      EXPECT_NE(report.find("You have specified an invalid pattern!"), std::string::npos) << report;
    }
  }
}

TEST_F(CommandTest, StopAsksAndOnlyYesStops) {
  for (const char* answer : {"No", "Yes"}) {
    SCOPED_TRACE(answer);
    // Both are set again for each answer, because SetUp leaves Stop disabled and a Yes changes the
    // flag and the item.
    stopRequested = 0;
    window.menuBar.enableItem(MI_STOP, true);
    // Has to exist before the command is sent: the box is modal, so the handler does not return
    // until something answers it.
    ModalAnswerer box(answer);
    EXPECT_TRUE(command(window, MI_STOP));
    // Fatal, because the next lines index the first box seen.
    ASSERT_EQ(box.seen().size(), 1u);
    EXPECT_EQ(box.seen()[0].title, " When active this selection is used to stop the search");
    EXPECT_EQ(box.seen()[0].text, " Are you sure?\nPress YES to stop search\nPress NO to continue search");
    const bool yes = std::string(answer) == "Yes";
    EXPECT_EQ(stopRequested, yes ? 1 : 0);
    EXPECT_EQ(window.menuBar.isItemEnabled(MI_STOP), !yes);
  }
}

TEST_F(CommandTest, FileCommandsOnAnEmptyDisplayDoNothingAndEndEnabled) {
  const std::string printed = scratch / "printed";
  // dd creates its output file as soon as it starts, so a missing file later shows that no print
  // command was run.
  ScopedEnv printer("VELDSPAR_PRINTER", "dd status=none of=" + printed);
  disableMenuItem(window.menuBar, MI_START);
  // Typed and rubbed out again: empty, with the changed mark set.
  QWidget* display = window.display.native()->widget;
  // The keys go to the native widget itself, so the text is changed by its own key handling.
  // Removing the text through the window's interface might not leave the changed mark that this
  // test needs.
  for (auto [key, text] : {std::pair{Qt::Key_X, "x"}, std::pair{Qt::Key_Backspace, ""}}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString::fromLatin1(text));
    QApplication::sendEvent(display, &press);
  }
  ASSERT_EQ(window.display.numberOfLines(), 0u);
  ASSERT_TRUE(window.display.isChanged());

  // Given no steps, since no box is expected; the last line of the test checks that none was seen.
  ModalAnswerer none(std::vector<ModalStep>{}, 300);
  EXPECT_TRUE(command(window, MI_SAVE_AS));  // no dialog, no menu change, changed flag kept
  EXPECT_TRUE(window.display.isChanged());
  // Start was switched off above, so finding it still off shows that Save As left the menus alone.
  // Print, in contrast, must turn it on.
  EXPECT_FALSE(window.menuBar.isItemEnabled(MI_START));

  EXPECT_TRUE(command(window, MI_PRINT));
  for (unsigned long item : {MI_START, MI_SAVE_AS, MI_LOAD_FILE, MI_PRINT}) {
    EXPECT_TRUE(window.menuBar.isItemEnabled(item)) << item;
  }
  // Gives a print command started by mistake the time to create its file before its absence is
  // checked.
  pumpEventsFor(std::chrono::milliseconds(200));
  EXPECT_FALSE(exists(printed));
  EXPECT_TRUE(none.seen().empty());
}

// Cancelled file and parameter dialogs: Start comes back after Save As and Load File whatever was
// entered, and after Enter Search Parameters only with path, mask and pattern and no search running.
TEST_F(CommandTest, StartAfterCancelledFileAndParameterDialogs) {
  struct Row {
    const char* name;
    unsigned long chosen;
    const char* displayText;
    const char* pattern;
    std::int32_t running;
    bool startAfter;
  };
  const Row rows[] = {
      {"Save As cancelled, no parameters", MI_SAVE_AS, "changed text", "", 0, true},
      {"Load File cancelled, no parameters", MI_LOAD_FILE, "", "", 0, true},
      {"parameters cancelled with all three", MI_PARAMETERS, "", "alpha", 0, true},
      {"parameters cancelled without a pattern", MI_PARAMETERS, "", "", 0, false},
      {"parameters cancelled while a search runs", MI_PARAMETERS, "", "alpha", 1, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SetUp();
    const bool parameters = row.chosen == MI_PARAMETERS;
    // The parameter rows get a path and a mask, so their outcome rests on the pattern and on
    // searchRunning. The other rows leave all three texts empty, and Start must come back even so.
    dir_text = parameters ? IString(scratch.path() + "/") : IString();
    file_mask = parameters ? "*" : "";
    search_text = row.pattern;
    searchRunning = row.running;
    window.display.addAsLast(row.displayText);
    const bool saving = row.chosen == MI_SAVE_AS;
    if (saving) {
      ASSERT_TRUE(window.display.isChanged());
    }
    // Start is on after SetUp, so it is switched off here; otherwise a row expecting it on would
    // pass without the command doing anything.
    disableMenuItem(window.menuBar, MI_START);

    ModalAnswerer cancel("Cancel");
    EXPECT_TRUE(command(window, row.chosen));
    EXPECT_TRUE(cancel.done());
    // No real search runs in this test, so nothing else would clear the flag, and SetUp does not.
    searchRunning = 0;
    EXPECT_EQ(window.menuBar.isItemEnabled(MI_START), row.startAfter);
    for (unsigned long item : {MI_SAVE_AS, MI_LOAD_FILE, MI_PRINT}) {
      EXPECT_TRUE(window.menuBar.isItemEnabled(item)) << item;
    }
    if (saving) {
      EXPECT_FALSE(window.display.isChanged()) << "a cancelled save still marks the text unchanged";
    }
    EXPECT_EQ(window.display.text().str(), row.displayText);
  }
  // These globals outlive the test and SetUp does not clear them.
  dir_text = file_mask = search_text = IString();
}

// A process that has ended but is not reaped yet (an orphan waits for the system to reap it) runs no more.
bool processRuns(pid_t pid) {
  const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  // The process name stands in parentheses and may itself contain spaces or a closing one, so the
  // last one is sought. In "12 (sleep) S 1" it is at index 9 and the state letter at index 11.
  // Text without one, such as an empty string, counts as not running.
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

TEST_F(CommandTest, PrintSendsTheResultsFileBytes) {
  const std::string printed = scratch / "printed";
  ScopedEnv printer("VELDSPAR_PRINTER", "dd status=none of=" + printed);
  window.display.addAsLast("ab\nc");
  EXPECT_TRUE(command(window, MI_PRINT));
  // The file can exist before it is complete, so its size is awaited: a, b, CR, LF, c and the end
  // mark 0x1A make 6 bytes. The line feed is sent as CR LF.
  EXPECT_TRUE(waitUntil([&] { return readFile(printed).size() == 6; }));
  EXPECT_EQ(readFile(printed), std::string("ab\r\nc\x1a"));
}

// Short memory never ends the program: printing a big display in a child whose address space ends
// far below a second copy of the text still prints all of it. With room for the printing thread and
// little more it may fail, and with nothing left but a megabyte it does: then a box says why and the
// display keeps its text.
TEST_F(CommandTest, PrintingShortOfMemoryTakesNoSecondCopyOrSaysSo) {
  const std::string printed = scratch / "printed";
  ScopedEnv printer("VELDSPAR_PRINTER", "dd status=none of=" + printed);
  // The text is asked for at 96 MiB, so the 24 MiB margin below is a quarter of it and a second
  // full copy could not fit.
  const std::string text = numberedReport(std::size_t{96} << 20);
  window.display.addAsLast(text.c_str());
  // The first two are exit codes of the child. The value for either lies outside what the child
  // returns, so it cannot be mistaken for a result. Codes 2 to 5 mean the limit could not be set,
  // printing did not finish, the display's text changed, or the boxes were not as expected.
  constexpr int printedAll = 0, refused = 10, either = -2;
  const struct {
    const char* name;
    std::size_t margin;
    bool exhausted;  // all of the margin taken but a megabyte
    int outcome;
  } rows[] = {{"a quarter of the text's size to spare", std::size_t{24} << 20, false, printedAll},
              {"room for the printing thread and little more", std::size_t{10} << 20, false, either},
              {"a megabyte to spare", std::size_t{24} << 20, true, refused}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Removes the previous row's output, so that a match cannot come from an earlier print.
    remove(printed.c_str());
    // The memory limit applies to a whole process, so each row runs in a child and the test
    // program keeps its own memory.
    const int result = runInChild([&] {
      // Ends the child after 60 seconds if it hangs, so the test fails instead of waiting without
      // end.
      alarm(60);
      ModalAnswerer answerer("OK");
      // Qt paints a big window with threads of its own, and one that cannot start leaves a paint
      // waiting for ever: here the window is out of sight, only the box is painted.
      window.hide();
      pumpEventsFor(std::chrono::milliseconds(50));
      if (!limitMemoryToUsePlus(row.margin)) return 2;
      if (row.exhausted) takeMemoryLeftBut(std::size_t{1} << 20);
      command(window, MI_PRINT);
      const bool ended =
          waitUntil([&] { return window.menuBar.isItemEnabled(MI_PRINT) && IThread::runningCount() == 0; });
      // The limit is lifted before the checks, because reading the display's text makes a copy
      // that would not fit under it.
      const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
      setrlimit(RLIMIT_AS, &unlimited);
      if (!ended) return 3;
      if (window.display.text().str() != text) return 4;
      // No box means that everything was printed, which the parent then confirms from the file.
      // Exactly one box with the memory message means refused.
      if (answerer.seen().empty()) return printedAll;
      return answerer.seen().size() == 1 && answerer.done() &&
                     answerer.seen()[0].text == "There was not enough memory to print the text."
                 ? refused
                 : 5;
    });
    // A row marked either skips the exact outcome but not the checks below: it must still have
    // printed the whole text or have refused with the box.
    if (row.outcome != either) {
      EXPECT_EQ(result, row.outcome);
    }
    if (result == printedAll) {
      // Compared inside EXPECT_TRUE so that a failure prints the short message rather than two
      // texts of this size.
      EXPECT_TRUE(readFile(printed) == asResultsFile(text)) << "the printer did not get the display's text";
    } else {
      EXPECT_EQ(result, refused);
    }
  }
}

// Regression: printing wrote to the spooler on the window's thread, so a spooler that did not read
// froze the window for ever and was left running; a spooler that could not start or failed said nothing.
TEST_F(CommandTest, PrintingGoesOnBesideTheWindowAndAFailedSpoolerIsNamed) {
  const std::string pidFile = scratch / "spooler.pid";
  const std::string childPidFile = scratch / "child.pid";
  // The script notes its own process id, starts a sleeping child and notes that id too, then
  // replaces itself with another sleep. Because of exec the first id stays valid for the spooler,
  // and at no point is its input read.
  writeFile(scratch / "stuck", "#!/bin/sh\necho $$ > '" + pidFile + "'\nsleep 1000 &\necho $! > '" + childPidFile +
                                   "'\nexec sleep 1000\n");
  chmod((scratch / "stuck").c_str(), 0755);
  const struct {
    const char* name;
    std::string command;
  } rows[] = {
      {"a spooler that cannot be started", scratch / "no-such-spooler"},
      {"a spooler that fails", "false"},
      {"a spooler that never reads nor ends", scratch / "stuck"},
  };
  // Shortened so that the stuck spooler does not hold up the test. The setting outlasts the test
  // and is set back to 0 after the loop.
  setPrintTimeLimitForTest(1000);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The two spaces before queue are deliberate: the expected message has one, so the command is
    // reported as its separate words joined again.
    ScopedEnv printer("VELDSPAR_PRINTER", row.command + " -d  queue");
    window.display.removeAll();
    window.display.addAsLast("ab\nc");
    ModalAnswerer answerer("OK");
    EXPECT_TRUE(command(window, MI_PRINT));
    EXPECT_TRUE(waitUntil([&] { return window.menuBar.isItemEnabled(MI_FILE) && IThread::runningCount() == 0; }));
    EXPECT_TRUE(answerer.done());
    ASSERT_EQ(answerer.seen().size(), 1u);
    EXPECT_EQ(answerer.seen()[0].text, "Printing failed: the print command \"" + row.command +
                                           " -d queue\" could not be started, did not take the text in time or "
                                           "reported an error.");
    for (unsigned long item : {MI_START, MI_SAVE_AS, MI_LOAD_FILE, MI_PRINT}) {
      EXPECT_TRUE(window.menuBar.isItemEnabled(item)) << item;
    }
  }
  setPrintTimeLimitForTest(0);
  // The stuck spooler was ended by its id, and with it what it had started.
  const pid_t stuck = static_cast<pid_t>(std::stol(readFile(pidFile)));
  // Signal 0 sends nothing and just tests whether the id exists. An ended process that has not
  // been reaped still exists for this call, so the spooler must have been both ended and reaped.
  EXPECT_NE(kill(stuck, 0), 0);
  // This process is not a child of the test program, so its reaping is out of the program's hands.
  // Its state is therefore read through processRuns, with some time allowed.
  const pid_t child = static_cast<pid_t>(std::stol(readFile(childPidFile)));
  EXPECT_TRUE(waitUntil([&] { return !processRuns(child); })) << "the spooler's child runs on";
}

// Regression: the display took no keys until the print command had ended, up to its time limit.
TEST_F(CommandTest, TheDisplayTakesKeysWhileThePrintCommandRuns) {
  const std::string taken = scratch / "taken";
  const std::string done = scratch / "done";
  // The first file shows that the text has been taken in full, and the second appears about two
  // seconds later, when the command is about to end. The key is sent between the two.
  writeFile(scratch / "slow", "#!/bin/sh\ncat > '" + taken + "'\nsleep 2\ntouch '" + done + "'\n");
  chmod((scratch / "slow").c_str(), 0755);
  ScopedEnv printer("VELDSPAR_PRINTER", scratch / "slow");
  window.display.addAsLast("ab");
  // Puts the typed x in front of the text, giving "xab".
  window.display.setCursorPosition(0);
  EXPECT_TRUE(command(window, MI_PRINT));
  ASSERT_TRUE(waitUntil([&] { return readFile(taken) == std::string("ab\x1a"); }));
  QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
  QApplication::sendEvent(window.display.native()->widget, &press);
  EXPECT_EQ(window.display.text().str(), "xab");
  EXPECT_FALSE(exists(done)) << "the key came only after the print command";
  // The printing job has to end before the scratch directory with its script goes away and before
  // another test uses the window.
  EXPECT_TRUE(waitUntil([&] { return window.menuBar.isItemEnabled(MI_FILE) && IThread::runningCount() == 0; }));
}

// The steps build on one another. The version text is added at the end of the display, the
// unhandled command must change nothing, and so Undo takes back exactly that addition in one step.
TEST_F(CommandTest, KeysWithoutMenuItems) {
  window.display.addAsLast("first line\nlast");
  EXPECT_TRUE(command(window, MI_VERSION_TEXT));
  EXPECT_EQ(window.display.text().str(), "first line\nlast Veldspar version 1.01");
  EXPECT_FALSE(command(window, MI_NOTHING));
  EXPECT_EQ(window.display.text().str(), "first line\nlast Veldspar version 1.01");
  EXPECT_TRUE(command(window, MI_UNDO));
  EXPECT_EQ(window.display.text().str(), "first line\nlast");
  EXPECT_TRUE(command(window, MI_SELECT_ALL));
  EXPECT_TRUE(window.display.hasSelectedText());
}

TEST_F(CommandTest, EditItemsFollowSelectionAndClipboard) {
  struct Row {
    const char* name;
    bool select;
    const char* clipboard;
  };
  const Row rows[] = {{"selection and clipboard text", true, "clip"}, {"neither", false, ""}};
  window.display.addAsLast("some text");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (*row.clipboard) {
      QApplication::clipboard()->setText(QString::fromUtf8(row.clipboard));
    } else {
      QApplication::clipboard()->clear();
    }
    if (row.select) {
      window.display.selectRange(0, 4);
    } else {
      // Setting the cursor drops the selection made by the previous row.
      window.display.setCursorPosition(0);
    }
    // The items are brought up to date when the Edit menu is about to show, so the test sends that
    // event itself instead of opening the menu. Copy and Cut follow the selection, Paste follows
    // the clipboard text, and Select All stays on.
    IMenuEvent showing(MI_EDIT);
    EXPECT_FALSE(window.onMenuShowing(showing));
    EXPECT_EQ(window.menuBar.isItemEnabled(MI_COPY), row.select);
    EXPECT_EQ(window.menuBar.isItemEnabled(MI_CUT), row.select);
    EXPECT_EQ(window.menuBar.isItemEnabled(MI_PASTE), *row.clipboard != '\0');
    EXPECT_TRUE(window.menuBar.isItemEnabled(MI_SELECT_ALL));
  }
  QApplication::clipboard()->clear();
}

TEST_F(CommandTest, CollectingIsIgnoredWhileAJobRuns) {
  for (int i = 0; i < 6; ++i) window.display.addLineAsLast("line");
  disableMenuItem(window.menuBar, MI_FILE);  // as while a job runs
  // The command counts as handled although it is ignored. No thread running, Configure still
  // enabled and six lines left together show that no job was begun.
  EXPECT_TRUE(command(window, MI_COLLECT));
  EXPECT_EQ(IThread::runningCount(), 0);
  EXPECT_TRUE(window.menuBar.isItemEnabled(MI_CONFIGURE));
  EXPECT_EQ(window.display.numberOfLines(), 6u);
}

TEST_F(CommandTest, WordWrapTogglesWithItsCheckMark) {
  // SetUp leaves word wrap alone, so the mark and the display are first brought to the same state.
  // Two toggles then end where the test began.
  window.menuBar.checkItem(MI_WORD_WRAP, true);
  window.display.enableWordWrap(true);
  command(window, MI_WORD_WRAP);
  EXPECT_FALSE(window.menuBar.isItemChecked(MI_WORD_WRAP));
  EXPECT_FALSE(window.display.isWordWrap());
  command(window, MI_WORD_WRAP);
  EXPECT_TRUE(window.menuBar.isItemChecked(MI_WORD_WRAP));
  EXPECT_TRUE(window.display.isWordWrap());
}

TEST_F(CommandTest, AboutShowsTheVersionAndTheAboutText) {
  ModalAnswerer box("OK");
  EXPECT_TRUE(command(window, MI_ABOUT));
  ASSERT_EQ(box.seen().size(), 1u);
  EXPECT_EQ(box.seen()[0].title, " Veldspar version 1.01");
  EXPECT_EQ(box.seen()[0].text, applicationResources().loadString(STR_ABOUT).str());
}

TEST_F(CommandTest, RightButtonDoubleClickOpensTheCursorLineInTheEditor) {
  // The user's command file records what it was given.
  const std::string record = scratch / "record";
  // The script writes its first argument without a line end, so the record must equal the bare
  // file name.
  writeFile(scratch / "edit_cmd.cmd", "#!/bin/sh\nprintf '%s' \"$1\" > " + record + "\n");
  writeFile(scratch / "notes.txt", "x");
  window.display.addAsLast("first\n2001/05/06  12:30:08  1           notes.txt\nlast");
  // Lines count from 0, so this is the middle one. The file name is its last column, after date,
  // time and size.
  window.display.setCursorLinePosition(1);

  IMouseClickEvent single(IMouseClickEvent::button2, IMouseClickEvent::click);
  IMouseClickEvent leftDouble(IMouseClickEvent::button1, IMouseClickEvent::doubleClick);
  // Neither a single right click nor a left double-click is taken, and the wait below gives a
  // wrongly started editor time to leave its record.
  EXPECT_FALSE(window.onMouseClicked(single));
  EXPECT_FALSE(window.onMouseClicked(leftDouble));
  pumpEventsFor(std::chrono::milliseconds(200));
  EXPECT_FALSE(exists(record));

  IMouseClickEvent rightDouble(IMouseClickEvent::button2, IMouseClickEvent::doubleClick);
  EXPECT_TRUE(window.onMouseClicked(rightDouble));
  // The command file runs as a process of its own, so the content is awaited rather than the mere
  // existence of the record.
  EXPECT_TRUE(waitUntil([&] { return readFile(record) == "notes.txt"; }));
}

TEST_F(CommandTest, ExitDeletesTheReportFileAndEndsTheProcessWithZero) {
  writeFile(scratch / "__tmp__", "left over");
  // A fork copies unwritten output buffers, and the child's normal exit would then write the same
  // test output a second time.
  std::fflush(nullptr);
  // Exit ends the whole process, so it is tried in a child while the parent looks at the status
  // and the file.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    command(window, MI_EXIT);
    _exit(99);  // not reached when Exit works
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The exit code has a meaning only if the child ended by itself and not by a signal. A code of
  // 99 would mean that the command returned.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(exists(scratch / "__tmp__"));
}

}  // namespace
