// The program's main window as the entry builds it: its first state, the check marks taken from the
// options, help with and without the help file, its keys and its end.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <cstdint>
#include <string>
#include <vector>

#include "app/SearchWindow.h"
#include "app/programState.h"
#include "platform/IApplication.h"
#include "platform/IResourceLibrary.h"
#include "platform/qt/native.h"
#include "res/amle.h"
#include "support/fixtures.h"
#include "support/menus.h"
#include "support/modal.h"

namespace {

// The option flags in the order of their menu items, with the item that mirrors each.
struct OptionItem {
  // Points at the program's own global option, so a write through it sets the state that the next
  // window reads while it is built.
  std::int32_t* flag;
  unsigned long item;
};
// SetUp, TearDown and the check-mark test all loop over this table. A new option needs a row here,
// or its value leaks from one test into the next.
const std::vector<OptionItem> optionItems = {
    {&caseFlag, MI_CASE},         {&absFlag, MI_ABSOLUTE},          {&dirFlag, MI_SUBDIRS},
    {&notFlag, MI_NOT},           {&nameFlag, MI_NAME},             {&lineFlag, MI_LINE_NUMBERS},
    {&idleFlag, MI_IDLE},         {&lessFlag, MI_NEWER},            {&moreFlag, MI_OLDER},
    {&exeFlag, MI_SKIP_BINARY},   {&whereFlag, MI_FILES_ONLY},      {&clearFlag, MI_KEEP_RESULTS},
    {&default_color, MI_DEFAULT_COLORS},
};

struct CommandRecorder : ICommandHandler {
  std::vector<unsigned long> commands;
  // Taking every command ends the handler chain here. A recorder attached after the window is
  // asked first, so the window's own handling does not run.
  bool onCommand(ICommandEvent& e) override {
    commands.push_back(e.commandId());
    return true;
  }
};

// Searches the application's top-level widgets because the caller asks while the SearchWindow
// constructor is still running and there is no finished window to query.
bool anyMainWindowVisible() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMainWindow*>(w) && w->isVisible()) return true;
  }
  return false;
}

class MainWindowTest : public ::testing::Test {
 protected:
  // The options are globals shared by the whole binary, so each test starts with all of them at 0,
  // whatever ran before.
  void SetUp() override {
    for (const OptionItem& o : optionItems) *o.flag = 0;
  }
  void TearDown() override {
    closePopups();
    for (const OptionItem& o : optionItems) *o.flag = 0;
  }

  // The cast is unchecked: it relies on the native widget of a main window being a QMainWindow.
  static QMainWindow* widgetOf(SearchWindow& w) { return static_cast<QMainWindow*>(w.native()->widget); }

  // Must stay above inScratch, whose initializer uses its path. Destruction runs in reverse, so
  // the current directory is restored before the scratch directory goes.
  TempDir scratch;
  ScopedCurrentDir inScratch{scratch.path()};  // no help file, no settings here
  // Lets a window find the help file by default. A test that wants none puts its own ScopedEnv on
  // top for a shorter scope.
  ScopedEnv help{"HELP", sourceDir() + "/res"};
};

TEST_F(MainWindowTest, StartsWithStartAndStopDisabledWordWrapOnAndItsTitle) {
  SearchWindow window(WND_MAIN);

  EXPECT_FALSE(window.menuBar.isItemEnabled(MI_START));
  EXPECT_FALSE(window.menuBar.isItemEnabled(MI_STOP));
  const MenuResource* menu = applicationResources().menu(WND_MAIN);
  // A fatal check, because the loop below dereferences the menu.
  ASSERT_NE(menu, nullptr);
  for (std::size_t i = 0; i < menu->count; ++i) {
    const MenuItemResource& item = menu->items[i];
    // Separators have no state to check, and Start and Stop were covered above as the two disabled
    // items.
    if (item.kind == MenuItemKind::separator || item.id == MI_START || item.id == MI_STOP) continue;
    SCOPED_TRACE(item.text);
    EXPECT_TRUE(window.menuBar.isItemAvailable(item.id));
    // With every option at 0 after SetUp, word wrap is the one item that may carry a mark.
    if (item.id != MI_WORD_WRAP) {
      EXPECT_FALSE(window.menuBar.isItemChecked(item.id));
    }
  }

  EXPECT_TRUE(isMenuItemChecked(window.menuBar, MI_WORD_WRAP));
  EXPECT_TRUE(window.display.isWordWrap());
  EXPECT_EQ(window.titleBarText().str(), " Veldspar version 1.01 -S");
  EXPECT_EQ(window.windowTitle.viewText().str(), "");
  EXPECT_EQ(window.iconId(), ICON_MAIN);
  EXPECT_TRUE(window.reportOpened);
  EXPECT_EQ(searchRunning, 0);
  EXPECT_EQ(window.display.numberOfLines(), 0u);
  EXPECT_TRUE(window.helpWindow.hasLibrary());
  EXPECT_TRUE(window.isVisible());
  // QWidget::focusWidget names the child that holds or would get the focus, so the check does not
  // depend on the offscreen window being active.
  EXPECT_EQ(widgetOf(window)->focusWidget(), window.display.native()->widget);
}

TEST_F(MainWindowTest, ChecksExactlyTheOptionsThatAreOn) {
  struct Row {
    const char* name;
    std::vector<std::pair<std::int32_t*, std::int32_t>> on;
  };
  // Combinations the menu would never allow come from a profile and are shown as they are.
  const Row rows[] = {
      {"none", {}},
      {"newer and older together", {{&lessFlag, 1}, {&moreFlag, 1}}},
      {"files only with case and NOT", {{&whereFlag, 1}, {&caseFlag, 1}, {&notFlag, 1}}},
      {"a value other than 1", {{&absFlag, 2}, {&idleFlag, -1}}},
      {"keep results and default colours", {{&clearFlag, 1}, {&default_color, 1}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Clears what the previous row set; the row's flags must then be in place before the window is
    // constructed, since the marks are taken from them there.
    for (const OptionItem& o : optionItems) *o.flag = 0;
    for (auto [flag, value] : row.on) *flag = value;
    SearchWindow window(WND_MAIN);
    for (const OptionItem& o : optionItems) {
      SCOPED_TRACE(o.item);
      // Any nonzero value counts as on: absFlag at 2 and idleFlag at -1 must both show a mark,
      // while the flags left at 0 must not.
      EXPECT_EQ(window.menuBar.isItemChecked(o.item), *o.flag != 0);
    }
  }
}

TEST_F(MainWindowTest, WithoutTheHelpFileWarnsBeforeTheWindowShowsAndRunsWithoutHelp) {
  for (const char* button : {"Enter", "Cancel"}) {
    SCOPED_TRACE(button);
    // Hides the fixture's HELP for this pass only. The current directory is the empty scratch one,
    // so the help file is not found there either.
    ScopedEnv noHelp("HELP", std::nullopt);
    // Starts as true so that the check below fails if the callback never runs.
    bool windowShownBeforeTheBox = true;
    // Has to exist before the window, because the constructor itself shows the modal box and would
    // otherwise wait for an answer.
    ModalAnswerer answer({{button, [&](QWidget*) { windowShownBeforeTheBox = anyMainWindowVisible(); }}});
    SearchWindow window(WND_MAIN);

    // Fatal, since the lines below index the first box seen.
    ASSERT_EQ(answer.seen().size(), 1u);
    EXPECT_TRUE(answer.done());
    EXPECT_EQ(answer.seen()[0].text, "Help file not found. Help is not available.");
    EXPECT_EQ(answer.seen()[0].title, " Veldspar version 1.01 -S");
    EXPECT_FALSE(windowShownBeforeTheBox);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.helpWindow.hasLibrary());

    // F1 on a highlighted item finds no help handler and shows nothing.
    QMenuBar* bar = widgetOf(window)->menuBar();
    QAction* file = actionWithId(bar->actions(), MI_FILE);
    bar->setActiveAction(file);
    QApplication::processEvents();
    file->menu()->setActiveAction(actionWithId(file->menu()->actions(), MI_SAVE_AS));
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // Sent straight to the pull-down, which is where the highlighted item lives and where keys go
    // while it is open.
    QApplication::sendEvent(file->menu(), &f1);
    EXPECT_FALSE(window.helpWindow.isShowing());
    closePopups();
  }
}

TEST_F(MainWindowTest, F1OnAHighlightedItemShowsItsPanel) {
  SearchWindow window(WND_MAIN);
  QMenuBar* bar = widgetOf(window)->menuBar();
  QAction* configure = actionWithId(bar->actions(), MI_CONFIGURE);
  bar->setActiveAction(configure);
  QApplication::processEvents();
  configure->menu()->setActiveAction(actionWithId(configure->menu()->actions(), MI_SUBDIRS));

  QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  QApplication::sendEvent(configure->menu(), &f1);
  EXPECT_TRUE(window.helpWindow.isShowing());
  // Panels have numbers of their own; the item's command id is not the panel number.
  EXPECT_EQ(window.helpWindow.currentPanel(), 403u);
  EXPECT_EQ(window.helpWindow.title().str(), "Help for Veldspar");
}

TEST_F(MainWindowTest, KeysOfUnavailableItemsNeverReachTheCommands) {
  SearchWindow window(WND_MAIN);
  CommandRecorder recorder;
  recorder.handleEventsFor(&window);
  QWidget* display = window.display.native()->widget;
  // Alt+A acts as the control: its command proves that keys sent this way arrive, so the missing
  // Stop command really means the key was refused.
  for (auto [key, text] : {std::pair{Qt::Key_H, "h"}, std::pair{Qt::Key_A, "a"}}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::AltModifier, QString::fromLatin1(text));
    QApplication::sendEvent(display, &press);
  }
  // Stop (Alt+H) starts disabled; About (Alt+A) is available.
  EXPECT_EQ(recorder.commands, std::vector<unsigned long>{MI_ABOUT});
}

TEST_F(MainWindowTest, ClosingTheWindowEndsTheMessageLoop) {
  SearchWindow window(WND_MAIN);
  bool timedOut = false;
  // A zero timer fires only once the loop is running, so the close happens inside run() and not
  // before it.
  QTimer::singleShot(0, [&] { widgetOf(window)->close(); });
  // Keeps a loop that does not end from hanging the binary: after five seconds it quits by force
  // and the flag fails the test.
  QTimer::singleShot(5000, [&] {
    timedOut = true;
    QCoreApplication::quit();
  });
  IApplication::current().run();
  EXPECT_FALSE(timedOut);
}

}  // namespace
