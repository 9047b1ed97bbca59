// The main frame's window parts on real widgets: the menu bar built from menu 100, item states and
// availability, the accelerator keys, the information area, the title, message boxes, and the frame's
// geometry in the platform's lower-left convention.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <string>
#include <thread>
#include <vector>

#include "platform/IFrameWindow.h"
#include "platform/IInfoArea.h"
#include "platform/IMenuBar.h"
#include "platform/IMessageBox.h"
#include "platform/IMultiLineEdit.h"
#include "platform/IResourceLibrary.h"
#include "platform/ITitle.h"
#include "platform/qt/native.h"
#include "res/amle.h"
#include "support/modal.h"

namespace {

// Records what reaches it; handles every command.
struct Recorder : ICommandHandler, IMenuHandler {
  // Entries at the same index of commands and sources belong to one event, because onCommand
  // appends to both. System commands and showing menus are kept apart, so a test can tell which
  // way an event came.
  std::vector<unsigned long> commands, systemCommands, shown;
  std::vector<ICommandEvent::Source> sources;
  // Taking the event ends the search for a handler. The fixture attaches the recorder before a
  // test can attach its own handlers, so it is asked last and sees just what they let through.
  bool onCommand(ICommandEvent& e) override {
    commands.push_back(e.commandId());
    sources.push_back(e.source());
    return true;
  }
  bool onSystemCommand(ICommandEvent& e) override {
    systemCommands.push_back(e.commandId());
    return true;
  }
  // Unlike the two command methods this one does not take the event: it notes the menu id and
  // leaves the event to whoever else wants it.
  bool onMenuShowing(IMenuEvent& e) override {
    shown.push_back(e.menuId());
    return false;
  }
};

// The main frame as the program builds it.
class MainFrame : public ::testing::Test {
 protected:
  // The members below are built before this body runs, so the menu bar and the information area
  // exist when the frame is shown. Qt matches mnemonics and window shortcuts in the active window,
  // so the key tests depend on the activation and the focus set here.
  MainFrame() {
    frame.setClient(&display);
    recorder.ICommandHandler::handleEventsFor(&frame);
    recorder.IMenuHandler::handleEventsFor(&frame);
    frame.show();
    QApplication::setActiveWindow(mainWindow());
    display.setFocus();
  }
  // The binary has a single application object, so a pull-down left open would reach into the next
  // test. The loop is needed for nested pull-downs: once one is closed, another may be the active
  // popup. It runs before the members, the menus' owners among them, are destroyed.
  ~MainFrame() override {
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  }

  // The cast is unchecked: it holds as long as the frame's native widget is a QMainWindow.
  QMainWindow* mainWindow() { return static_cast<QMainWindow*>(frame.native()->widget); }
  QMenuBar* bar() { return mainWindow()->menuBar(); }
  QWidget* displayWidget() { return display.native()->widget; }

  // The action of an id, looked for in menu order; its pull-down in menuOf.
  QAction* action(unsigned long id, QMenu** menuOf = nullptr) {
    // The first match wins, which matters for 1030: it names both the Exit pull-down and the item
    // in it, and the pull-down comes first. Separators are passed over because they carry the id
    // 0. An unknown id gives null, and callers here use the result without a check, so they must
    // ask for ids that are in the menu.
    std::vector<std::pair<QAction*, QMenu*>> all;
    collect(bar()->actions(), nullptr, all);
    for (auto& [a, m] : all) {
      if (!a->isSeparator() && a->data().toULongLong() == id) {
        if (menuOf) *menuOf = m;
        return a;
      }
    }
    return nullptr;
  }
  // Goes depth first, each pull-down before its contents, which gives the menu order that action()
  // relies on. Items directly on the bar get a null menu.
  static void collect(const QList<QAction*>& actions, QMenu* in, std::vector<std::pair<QAction*, QMenu*>>& out) {
    for (QAction* a : actions) {
      out.emplace_back(a, in);
      if (a->menu()) collect(a->menu()->actions(), a->menu(), out);
    }
  }

  // The id's first match must be a pull-down, since its menu is used unchecked. popup() returns at
  // once, where exec() would wait for a choice, so the test goes on with the menu open.
  QMenu* openPullDown(unsigned long id) {
    QMenu* menu = action(id)->menu();
    menu->popup(QPoint(10, 10));
    return menu;
  }

  // The frame must stay the first member: those after it are given its address while they are
  // built. Destruction runs in reverse, so the recorder goes first and the frame last.
  IFrameWindow frame{WND_MAIN, nullptr, nullptr, IFrameWindow::nextShellRect(),
                     IFrameWindow::defaultStyle | IFrameWindow::minimizedIcon | IFrameWindow::accelerator};
  IMultiLineEdit display{WND_DISPLAY, &frame, &frame};
  IMenuBar menuBar{WND_MAIN, &frame};
  IInfoArea infoArea{&frame};
  Recorder recorder;
};

// The number stored in the action's property is the index into names, so their order must match
// the numbers the menu bar stores, 0 to 5. An action without the property converts to 0 and reads
// as "pulldown".
std::string kindName(const QAction* a) {
  static const char* const names[] = {"pulldown", "command", "check", "option", "separator", "system"};
  return names[a->property("veldsparKind").toInt()];
}

// Writes one line per action, indented two spaces per level, and goes into a pull-down right after
// its own line. Item 1004 at depth 1 becomes two spaces, then "1004 command", then its text with
// the tab and key text still in it. A separator gives just its id 0 and kind.
void outline(const QList<QAction*>& actions, int depth, std::string& out) {
  for (const QAction* a : actions) {
    out += std::string(2 * depth, ' ') + std::to_string(a->data().toULongLong()) + " " + kindName(a);
    if (!a->isSeparator()) out += " " + a->text().toStdString();
    if (a->property("veldsparStaysOpen").toBool()) out += " (stays open)";
    out += "\n";
    if (a->menu()) outline(a->menu()->actions(), depth + 1, out);
  }
}

// The whole menu is compared as one string, so a change of order, nesting, id, kind, mnemonic or
// key text in the resource shows up here and must be carried into the expected text.
TEST_F(MainFrame, MenuBarIsBuiltFromTheResource) {
  std::string built;
  outline(bar()->actions(), 0, built);
  EXPECT_EQ(built,
            "1000 pulldown &File\n"
            "  1004 command &Save As\tALT+S\n"
            "  1007 command Load &File\tALT+F\n"
            "  0 separator\n"
            "  0 separator\n"
            "  1008 command &Print On Default Printer\tALT+P\n"
            "  0 separator\n"
            "  0 separator\n"
            "  1050 command Load Marked File In External Editor\tALT+W\n"
            "1009 pulldown &Display\n"
            "  1021 command &Font...\n"
            "  1022 check Word Wrap\n"
            "  1054 option Do not clear past results\n"
            "  1055 option Reset to default colors\n"
            "  1053 command Get file names in display \tCTRL+S\n"
            "  1010 pulldown &Edit\n"
            "    1012 command Cu&t\tShift+Delete\n"
            "    1011 command &Copy\tCtrl+Insert\n"
            "    1013 command &Paste\tShift+Insert\n"
            "    1014 command Select &All\tCtrl+/\n"
            "1019 pulldown &Configure Search\n"
            "  1020 option Case Sensitive Search (stays open)\n"
            "  1017 option Set ABSOLUTE flag (stays open)\n"
            "  1023 option Search Sub-Directories (stays open)\n"
            "  1029 option Set NOT Flag (stays open)\n"
            "  1018 option Set NAME Flag (stays open)\n"
            "  1124 option Show Line Numbers (stays open)\n"
            "  1031 option Use idle time priority for search thread (stays open)\n"
            "  5639 option Files newer than Age Mask (stays open)\n"
            "  5640 option Files older than Age Mask (stays open)\n"
            "  1056 option Skip known binary files (stays open)\n"
            "  1057 option Search for files only, no pattern search (stays open)\n"
            "  0 separator\n"
            "  0 separator\n"
            "  1060 command Enter Search Parameters\n"
            "  0 separator\n"
            "  0 separator\n"
            "  1045 command Save option settings in program INI file.\tALT+I\n"
            "1001 command Start\n"
            "1046 command Stop\n"
            "1030 pulldown E&xit\n"
            "  1030 command E&xit\tALT+X\n"
            "1032 pulldown &Help\n"
            "  32788 system &General help...\n"
            "  32787 system Help &index...\n"
            "  1040 command &About\n");

  // The key texts are only shown: no real shortcut competes with the accelerator table.
  std::vector<std::pair<QAction*, QMenu*>> all;
  collect(bar()->actions(), nullptr, all);
  for (auto& [a, m] : all) EXPECT_TRUE(a->shortcut().isEmpty()) << a->text().toStdString();
  for (auto& [a, m] : all) {
    if (a->menu()) {
      EXPECT_FALSE(a->menu()->separatorsCollapsible()) << "pairs of separators show as two lines";
    }
  }
  // The program's side sees the resource's own mnemonic mark, "~", while the Qt action carries "&"
  // in the same place.
  EXPECT_EQ(menuBar.itemText(MI_SAVE_AS).str(), "~Save As\tALT+S");
}

// General help is an item of the system kind, so it must turn up in systemCommands and be absent
// from commands. That is why three triggers leave two commands and two sources.
TEST_F(MainFrame, ChoosingItemsSendsTheirCommands) {
  action(MI_START)->trigger();
  action(MI_ABOUT)->trigger();
  action(MI_GENERAL_HELP)->trigger();
  EXPECT_EQ(recorder.commands, (std::vector<unsigned long>{MI_START, MI_ABOUT}));
  EXPECT_EQ(recorder.sources, (std::vector<ICommandEvent::Source>{ICommandEvent::menu, ICommandEvent::menu}));
  EXPECT_EQ(recorder.systemCommands, std::vector<unsigned long>{MI_GENERAL_HELP});

  // Check marks are the program's: choosing a check item does not set its mark by itself.
  action(MI_WORD_WRAP)->trigger();
  EXPECT_FALSE(menuBar.isItemChecked(MI_WORD_WRAP));
  // The second half of the check: with the mark set by the program, another trigger must not clear
  // it. An action that toggled itself would pass or fail depending on its state, so both states
  // are tried.
  menuBar.checkItem(MI_WORD_WRAP);
  action(MI_WORD_WRAP)->trigger();
  EXPECT_TRUE(menuBar.isItemChecked(MI_WORD_WRAP));
  menuBar.uncheckItem(MI_WORD_WRAP);
  EXPECT_FALSE(isMenuItemChecked(menuBar, MI_WORD_WRAP));
}

// Edit lies inside Display, so this also shows that a nested pull-down is announced with its own
// id, after the one that holds it.
TEST_F(MainFrame, PullDownAboutToShowReachesTheMenuHandlers) {
  openPullDown(MI_DISPLAY);
  action(MI_EDIT)->menu()->popup(QPoint(20, 20));
  EXPECT_EQ(recorder.shown, (std::vector<unsigned long>{MI_DISPLAY, MI_EDIT}));
}

TEST_F(MainFrame, OptionItemsKeepTheirPullDownOpen) {
  QMenu* configure = openPullDown(MI_CONFIGURE);
  ASSERT_TRUE(configure->isVisible());

  // By mouse.
  const QPoint at = configure->actionGeometry(action(MI_CASE)).center();
  // The events are made by hand and sent straight to the menu. sendEvent returns after delivery,
  // so the visibility can be checked on the next line without running the event loop.
  QMouseEvent press(QEvent::MouseButtonPress, at, configure->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, configure->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(configure, &press);
  QApplication::sendEvent(configure, &release);
  EXPECT_TRUE(configure->isVisible());

  // By key.
  auto pressReturn = [&] {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(configure, &key);
  };
  // Return acts on the highlighted item, so the item has to be made active first.
  configure->setActiveAction(action(MI_NAME));
  pressReturn();
  EXPECT_TRUE(configure->isVisible());

  // Any other item closes it.
  configure->setActiveAction(action(MI_PARAMETERS));
  pressReturn();
  EXPECT_FALSE(configure->isVisible());
  // Staying open must not swallow the choice: the two option items sent their commands just as the
  // closing one did.
  EXPECT_EQ(recorder.commands, (std::vector<unsigned long>{MI_CASE, MI_NAME, MI_PARAMETERS}));
}

// Enabled is the item's own state; available also asks for each pull-down around it. With File
// disabled, Save As still counts as enabled but is not available.
TEST_F(MainFrame, ItemInsideADisabledPullDownIsUnavailable) {
  EXPECT_TRUE(menuBar.isItemAvailable(MI_SAVE_AS));
  menuBar.disableItem(MI_FILE);
  EXPECT_TRUE(menuBar.isItemEnabled(MI_SAVE_AS));
  EXPECT_FALSE(menuBar.isItemAvailable(MI_SAVE_AS));
  menuBar.enableItem(MI_FILE);
  // File is enabled again by now, so the false answer that follows comes from the item's own
  // state.
  disableMenuItem(menuBar, MI_SAVE_AS);
  EXPECT_FALSE(menuBar.isItemAvailable(MI_SAVE_AS));

  // Nested: Edit inside Display.
  menuBar.disableItem(MI_DISPLAY);
  // Cut lies in Edit, which lies in Display. Neither Cut nor Edit is disabled, so the answer must
  // come from looking further up than the direct parent.
  EXPECT_FALSE(menuBar.isItemAvailable(MI_CUT));

  // 1030 names the E~xit pull-down first, then its item.
  menuBar.disableItem(MI_EXIT);
  // Both action() and disableItem settle on the pull-down for 1030; the next line confirms that by
  // its menu. The item inside is then unavailable too. An id that is in no menu, 9999, is answered
  // with false.
  EXPECT_FALSE(action(MI_EXIT)->isEnabled());
  EXPECT_TRUE(action(MI_EXIT)->menu() != nullptr);
  EXPECT_FALSE(menuBar.isItemAvailable(MI_EXIT));
  EXPECT_FALSE(menuBar.isItemAvailable(9999));
}

}  // namespace

// Qt's own way into its shortcut map, as its test library uses it: the shortcut check first, then
// Qt's shortcuts (the menu bar's mnemonics among them); true when a shortcut took the key.
bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods, const QString& text,
                                  bool autorep, ushort count);

namespace {

// A key press as the window system delivers it to a widget.
void pressKey(QWidget* to, int key, Qt::KeyboardModifiers modifiers, const QString& text) {
  // A key taken by a shortcut ends here, as it would from a real keyboard. Sending the key press
  // as well could make one stroke count twice.
  if (qt_sendShortcutOverrideEvent(to, 0, key, modifiers, text, false, 1)) return;
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QApplication::sendEvent(to, &press);
}

// An accelerator is held back when its menu item is unavailable, yet some table entries, such as
// Alt+u, have no menu item and must still work. isItemAvailable says false for an id in no menu,
// so that answer alone cannot decide.
TEST_F(MainFrame, AcceleratorsOfAvailableItemsOnlyReachOnCommand) {
  struct Row {
    const char* name;
    unsigned long disable;  // 0: nothing disabled
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* text;
    std::vector<unsigned long> expected;
  };
  const Row rows[] = {
      {"Alt+s", 0, Qt::Key_S, Qt::AltModifier, "s", {MI_SAVE_AS}},
      {"Alt+Shift+S", 0, Qt::Key_S, Qt::AltModifier | Qt::ShiftModifier, "S", {MI_SAVE_AS}},
      {"Alt+f, not the File mnemonic", 0, Qt::Key_F, Qt::AltModifier, "f", {MI_LOAD_FILE}},
      {"Ctrl+s", 0, Qt::Key_S, Qt::ControlModifier, "\x13", {MI_COLLECT}},
      {"Ctrl+/", 0, Qt::Key_Slash, Qt::ControlModifier, "/", {MI_SELECT_ALL}},
      {"F3", 0, Qt::Key_F3, Qt::NoModifier, "", {MI_EXIT}},
      {"Alt+u, no menu item", 0, Qt::Key_U, Qt::AltModifier, "u", {MI_UNDO}},
      {"Ctrl+\\, no menu item", 0, Qt::Key_Backslash, Qt::ControlModifier, "\x1c", {MI_NOTHING}},
      {"Ctrl+p, no menu item", 0, Qt::Key_P, Qt::ControlModifier, "\x10", {MI_VERSION_TEXT}},
      {"Alt+s of a disabled item", MI_SAVE_AS, Qt::Key_S, Qt::AltModifier, "s", {}},
      {"Alt+s inside a disabled pull-down", MI_FILE, Qt::Key_S, Qt::AltModifier, "s", {}},
      {"Alt+h of disabled Stop on the bar", MI_STOP, Qt::Key_H, Qt::AltModifier, "h", {}},
      {"Ctrl+/ inside a disabled nested pull-down", MI_EDIT, Qt::Key_Slash, Qt::ControlModifier, "/", {}},
      {"plain s is typing", 0, Qt::Key_S, Qt::NoModifier, "s", {}},
      {"Shift+F3 is no entry", 0, Qt::Key_F3, Qt::ShiftModifier, "", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    recorder.commands.clear();
    recorder.sources.clear();
    // The item is disabled just around the key press, so the next row starts with everything
    // enabled. For example, with File disabled Alt+s sends nothing, although Save As itself is
    // still enabled.
    if (row.disable) menuBar.disableItem(row.disable);
    // fromLatin1 keeps control characters as single characters: "\x13" arrives as the one
    // character that Ctrl+S produces.
    pressKey(displayWidget(), row.key, row.modifiers, QString::fromLatin1(row.text));
    if (row.disable) menuBar.enableItem(row.disable);
    // Whole lists are compared, so a command sent twice fails as surely as one that is missing,
    // and an empty list demands silence.
    EXPECT_EQ(recorder.commands, row.expected);
    for (ICommandEvent::Source s : recorder.sources) EXPECT_EQ(s, ICommandEvent::accelerator);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << "no pull-down opened by the key";
  }
}

TEST_F(MainFrame, AcceleratorsWorkWhileAPullDownIsOpen) {
  QMenu* displayMenu = openPullDown(MI_DISPLAY);
  ASSERT_TRUE(displayMenu->isVisible());
  // The key goes to the menu and not to the display, since an open popup receives the keyboard.
  // About belongs to another pull-down, so the table applies whichever menu is open.
  pressKey(displayMenu, Qt::Key_A, Qt::AltModifier, "a");
  EXPECT_EQ(recorder.commands, std::vector<unsigned long>{MI_ABOUT});
  EXPECT_FALSE(displayMenu->isVisible());
}

TEST_F(MainFrame, InfoAreaShowsTheStringOfTheHighlightedItem) {
  const IResourceLibrary& resources = applicationResources();
  QMenu* file = openPullDown(MI_FILE);
  // Making an action active stands in for the highlight that a mouse or arrow key would give.
  file->setActiveAction(action(MI_SAVE_AS));
  EXPECT_EQ(infoArea.text().str(), resources.loadString(MI_SAVE_AS).str());
  file->close();

  QMenu* displayMenu = openPullDown(MI_DISPLAY);
  displayMenu->setActiveAction(action(MI_WORD_WRAP));
  EXPECT_EQ(infoArea.text().str(), resources.loadString(MI_WORD_WRAP).str());
  // The item without a string follows one with a string, so an explanation left over from the item
  // before would be noticed.
  displayMenu->setActiveAction(action(MI_DEFAULT_COLORS));  // no string of its own
  EXPECT_EQ(infoArea.text().str(), "");
  displayMenu->setActiveAction(action(MI_WORD_WRAP));
  displayMenu->close();  // with every pull-down closed the explanation goes
  // The text may go a little after the menu closes, so events are handled until it is empty. The
  // bound of ten rounds turns a text that never goes into a failed check instead of a hang.
  for (int i = 0; i < 10 && !infoArea.text().isEmpty(); ++i) QCoreApplication::processEvents();
  EXPECT_EQ(infoArea.text().str(), "");

  // Start sits directly on the bar with no pull-down, and highlighting it must explain it too.
  bar()->setActiveAction(action(MI_START));
  EXPECT_EQ(infoArea.text().str(), resources.loadString(MI_START).str());
}

// The rows build on each other: a null object keeps the text set by the row before. The parts are
// joined with " - " only when there is view text, and " Text view" brings its own blank, hence two
// blanks after the dash. "[*]" is Qt's placeholder for the modified mark in window titles and must
// still show as typed.
TEST_F(MainFrame, TitleShowsObjectAndViewText) {
  ITitle title(&frame, " Veldspar version 1.01 -S");
  struct Row {
    const char* name;
    const char* object;  // null: left as it is
    const char* view;
    const char* shown;
  };
  const Row rows[] = {
      {"object text alone", nullptr, "", " Veldspar version 1.01 -S"},
      {"with view text", nullptr, " Text view", " Veldspar version 1.01 -S -  Text view"},
      {"new object text keeps the view", "/tmp/a[*]b.vsk", " Text view", "/tmp/a[*]b.vsk -  Text view"},
      {"empty view text again", nullptr, "", "/tmp/a[*]b.vsk"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.object) title.setObjectText(row.object);
    title.setViewText(row.view);
    EXPECT_EQ(frame.titleBarText().str(), row.shown);
  }
  setTitleViewText(title, STR_OPEN_FAILED);
  EXPECT_EQ(title.viewText().str(), applicationResources().loadString(STR_OPEN_FAILED).str());
}

TEST_F(MainFrame, MessageBoxReturnsTheButtonPressed) {
  ITitle title(&frame, "Frame title");
  struct Row {
    const char* name;
    unsigned long style;
    const char* press;
    IMessageBox::Response expected;
    const char* defaultButton;
  };
  const Row rows[] = {
      {"YES of YES and NO", IMessageBox::yesNoButton | IMessageBox::defButton1, "Yes", IMessageBox::yes, "Yes"},
      {"NO of YES and NO", IMessageBox::yesNoButton | IMessageBox::defButton2, "No", IMessageBox::no, "No"},
      {"Enter", IMessageBox::enterCancelButton, "Enter", IMessageBox::enter, "Enter"},
      {"Cancel", IMessageBox::enterCancelButton, "Cancel", IMessageBox::cancel, "Enter"},
      {"OK", IMessageBox::okButton, "OK", IMessageBox::ok, "OK"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string shownDefault;
    // The answerer has to exist before show(), which does not return until a button is pressed.
    // The default button is read in the callback because the box is gone afterwards. The "&" is
    // removed so that a mnemonic does not upset the comparison.
    ModalAnswerer answer({{row.press, [&](QWidget* w) {
                             const QPushButton* d = static_cast<QMessageBox*>(w)->defaultButton();
                             shownDefault = d ? d->text().remove('&').toStdString() : "";
                           }}});
    const IMessageBox::Response response =
        IMessageBox(&frame)
            .setTitle(IResourceId{MI_STOP})
            .show(IResourceId{STR_CONFIRM_STOP}, row.style | IMessageBox::queryIcon | IMessageBox::applicationModal);
    EXPECT_EQ(response, row.expected);
    // Stops the test here if the box was not answered, so that seen()[0] is not read from an empty
    // list.
    ASSERT_TRUE(answer.done());
    EXPECT_EQ(answer.seen()[0].title, applicationResources().loadString(MI_STOP).str());
    EXPECT_EQ(answer.seen()[0].text, applicationResources().loadString(STR_CONFIRM_STOP).str());
    EXPECT_EQ(shownDefault, row.defaultButton);
  }

  // Without a title the box shows the frame's; an exception shows its own text.
  ModalAnswerer answer(std::vector<ModalStep>{{"Enter"}, {"OK"}});
  IMessageBox(&frame).show("no help", IMessageBox::enterCancelButton | IMessageBox::warningIcon);
  IMessageBox(&frame).show(IException("The profile cannot be written."));
  ASSERT_TRUE(answer.done());
  EXPECT_EQ(answer.seen()[0].title, "Frame title");
  EXPECT_EQ(answer.seen()[1].text, "The profile cannot be written.");
}

TEST_F(MainFrame, GeometryInTheLowerLeftConvention) {
  frame.sizeTo({400, 300});
  frame.moveTo({100, 50});
  EXPECT_EQ(frame.position().x, 100);
  EXPECT_EQ(frame.position().y, 50);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  // QRect::bottom() is the last row inside, one less than the edge, hence the + 1 on both sides.
  // On a screen 600 high starting at 0, a y of 50 puts the lower edge at 550 and, with a height of
  // 300, the top at 250. The later height of 200 must move the top to 350 and leave the edge at
  // 550.
  EXPECT_EQ(mainWindow()->geometry().bottom() + 1, screen.bottom() + 1 - 50) << "y counts up from the bottom";

  frame.sizeTo({500, 200});  // the lower-left corner stays
  EXPECT_EQ(frame.size().width, 500);
  EXPECT_EQ(frame.size().height, 200);
  EXPECT_EQ(frame.position().x, 100);
  EXPECT_EQ(frame.position().y, 50);

  // The proposed rectangle uses the same convention, so bottom is the smaller number and top is
  // held against the screen's height.
  const IRectangle shell = IFrameWindow::nextShellRect();
  EXPECT_FALSE(shell.isEmpty());
  EXPECT_GE(shell.left, 0);
  EXPECT_GE(shell.bottom, 0);
  EXPECT_LE(shell.right, screen.width());
  EXPECT_LE(shell.top, screen.height());
}

TEST_F(MainFrame, IconFromTheResources) {
  EXPECT_EQ(frame.iconId(), ICON_MAIN);
  setFrameIcon(frame, ICON_ACTIVE);
  EXPECT_EQ(frame.iconId(), ICON_ACTIVE);
  EXPECT_FALSE(mainWindow()->windowIcon().isNull());
}

// Counts the calls posted to the application object, as a worker's window changes are.
class PostedCalls : public QObject {
 public:
  // A filter on the application object sees the events of other objects as well, which is why
  // eventFilter compares the receiver before counting.
  PostedCalls() { QCoreApplication::instance()->installEventFilter(this); }
  ~PostedCalls() override { QCoreApplication::instance()->removeEventFilter(this); }
  // MetaCall is the event type that carries a queued call. Returning false lets the call go on to
  // be carried out; otherwise the icon would never change. A call is counted on delivery, so
  // events must be processed before count is read.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::MetaCall) ++count;
    return false;
  }
  int count = 0;
};

// Joining makes the worker's request complete before the next step, while no event is handled on
// this thread. It also means setFrameIcon must not wait for the user-interface thread, which is
// blocked in join().
void setIconOnWorker(IFrameWindow& frame, unsigned long id) {
  std::thread([&] { setFrameIcon(frame, id); }).join();
}

TEST_F(MainFrame, WorkerIconChangesThatChangeNothingPostNothing) {
  ASSERT_EQ(frame.iconId(), ICON_MAIN);
  PostedCalls posted;
  for (int i = 0; i < 20; ++i) {
    setIconOnWorker(frame, ICON_MAIN);
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(posted.count, 0) << "the activity indicator sets the icon shown again and again";
  // The counterpart: a real change must still be posted, and exactly once.
  setIconOnWorker(frame, ICON_ACTIVE);
  QCoreApplication::processEvents();
  EXPECT_EQ(posted.count, 1);
  EXPECT_EQ(frame.iconId(), ICON_ACTIVE);
}

// Each row: changes from the worker (W) and from the user-interface thread (U), no event handled
// in between, then the icon shown once the posted changes have been carried out.
TEST_F(MainFrame, WorkerIconChangesEndWithTheLastOneAsked) {
  struct Step {
    bool onWorker;
    unsigned long icon;
  };
  struct Row {
    std::vector<Step> steps;
    unsigned long shown;
  };
  // In the first row the frame still shows ICON_MAIN when the worker asks for it again. Comparing
  // with the shown icon alone would drop that request and let the pending ICON_ACTIVE win. In the
  // last row the worker's change is carried out after the user-interface thread's newer one and
  // must not undo it.
  const Row rows[] = {
      {{{true, ICON_ACTIVE}, {true, ICON_MAIN}}, ICON_MAIN},  // back to the icon shown while one is pending
      {{{true, ICON_ACTIVE}, {false, ICON_MAIN}, {true, ICON_ACTIVE}}, ICON_ACTIVE},
      {{{false, ICON_ACTIVE}, {true, ICON_MAIN}}, ICON_MAIN},
      {{{true, ICON_ACTIVE}, {false, ICON_MAIN}}, ICON_MAIN},
  };
  for (const Row& row : rows) {
    // Every row starts from the same icon; the events of the row before have already been
    // processed.
    setFrameIcon(frame, ICON_MAIN);
    std::string trace;
    for (const Step& step : row.steps) {
      if (step.onWorker) {
        setIconOnWorker(frame, step.icon);
      } else {
        setFrameIcon(frame, step.icon);
      }
      trace += (step.onWorker ? "W" : "U") + std::to_string(step.icon) + " ";
    }
    // Checked twice: iconId() must name the last icon asked for while changes are still pending,
    // and must not be altered when they are carried out.
    EXPECT_EQ(frame.iconId(), row.shown) << trace;
    QCoreApplication::processEvents();
    EXPECT_EQ(frame.iconId(), row.shown) << trace;
  }
}

TEST_F(MainFrame, ClosingTheFrameEndsTheMessageLoop) {
  bool timedOut = false;
  // Both timers fire only once exec() is running, so the frame is closed from inside the loop. The
  // second is a guard: if closing does not end the loop, it quits after five seconds and the test
  // fails instead of hanging.
  QTimer::singleShot(0, [&] { frame.close(); });
  QTimer::singleShot(5000, [&] {
    timedOut = true;
    QCoreApplication::quit();
  });
  QApplication::exec();
  EXPECT_FALSE(timedOut);
  EXPECT_TRUE(recorder.commands.empty() && recorder.systemCommands.empty());
}

// Handlers get an event the last attached first, until one takes it; a window class that is several
// handlers at once gets each event only once; a handler that goes is no longer asked.
TEST_F(MainFrame, HandlersAreAskedLastAttachedFirst) {
  // Logs its number whenever it is asked, then takes the event or passes it on as told, so the log
  // shows the order of asking.
  struct Counting : ICommandHandler {
    std::vector<int>* log;
    int name;
    bool takes;
    Counting(std::vector<int>* l, int n, bool t) : log(l), name(n), takes(t) {}
    bool onCommand(ICommandEvent&) override {
      log->push_back(name);
      return takes;
    }
  };
  std::vector<int> log;
  Counting first(&log, 1, false);
  first.handleEventsFor(&frame);
  {
    // The inner block ends this handler's life while it is still attached. The next trigger logs
    // just 1, so its destruction alone must have detached it.
    Counting second(&log, 2, false);
    second.handleEventsFor(&frame);
    action(MI_ABOUT)->trigger();
    EXPECT_EQ(log, (std::vector<int>{2, 1})) << "then the recorder, attached before them, takes it";
  }
  log.clear();
  action(MI_ABOUT)->trigger();
  EXPECT_EQ(log, std::vector<int>{1});
  // Both earlier triggers got through to the recorder, since neither counting handler took them.
  EXPECT_EQ(recorder.commands, (std::vector<unsigned long>{MI_ABOUT, MI_ABOUT}));

  Counting taker(&log, 3, true);
  taker.handleEventsFor(&frame);
  log.clear();
  action(MI_ABOUT)->trigger();
  // The handler attached last takes the event, so neither the first one nor the recorder is asked.
  EXPECT_EQ(log, std::vector<int>{3});
  taker.stopHandlingEventsFor(&frame);
}

}  // namespace
