// The help window on real widgets: finding the help file, F1 on menu items and dialog controls,
// general help, the index and links, going back, and where the window opens.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/IException.h"
#include "platform/IFrameWindow.h"
#include "platform/IHelpWindow.h"
#include "platform/IMenuBar.h"
#include "platform/helpfile.h"
#include "platform/qt/helpPlacement.h"
#include "platform/qt/native.h"
#include "res/amle.h"
#include "support/fixtures.h"
#include "support/menus.h"

namespace {

// The source tree's help file.
std::string programHelpFile() {
  return sourceDir() + "/res/VELDSPAR.HLP";
}

// Builds the smallest source with one panel, numbered 100 because the tests open that panel and
// tell the libraries apart by its title.
std::string onePanel(const char* title) {
  return std::string(":userdoc.\n:h1 res=100.") + title + "\n:p.text\n:euserdoc.\n";
}

// The text of the help window on the screen (one without a frame is a window of its own).
QString visibleHelpText() {
  QString text;
  // The search covers all widgets of the application rather than the children of a frame, because
  // the library tests create their help window without an owner. With no visible browser the
  // result is empty.
  for (QWidget* w : QApplication::allWidgets()) {
    auto* b = qobject_cast<QTextBrowser*>(w);
    if (b && b->objectName() == "veldsparHelpBrowser" && b->isVisible()) text += b->toPlainText();
  }
  return text;
}

// sendEvent() delivers the key before it returns, so a caller can look at the help window straight
// away. It does not take ownership, which is why the event can live on the stack.
bool pressF1(QWidget* target) {
  QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  return QApplication::sendEvent(target, &press);
}

// The main frame with its menu bar and, when withHandler, the program's help attached to it.
class HelpTest : public ::testing::Test {
 protected:
  void build(bool withHandler) {
    // The frame is created first because the menu bar and the help window are both given a pointer
    // to it.
    frame = std::make_unique<IFrameWindow>(WND_MAIN, nullptr, nullptr, IFrameWindow::nextShellRect(),
                                           IFrameWindow::defaultStyle);
    menuBar = std::make_unique<IMenuBar>(WND_MAIN, frame.get());
    help = std::make_unique<IHelpWindow>(HELP_TABLE, frame.get());
    help->addLibraries(programHelpFile().c_str());
    help->setTitle("Help for Veldspar");
    if (withHandler) handler.handleEventsFor(frame.get());
    frame->show();
    // Keyboard focus is only granted in an active window, so the frame is activated and the
    // pending events are handled before a test begins.
    widget()->activateWindow();
    QApplication::processEvents();
  }
  void SetUp() override { build(true); }
  // This runs before the members are destroyed, so a pull-down left open by a failed assertion is
  // closed while its frame still exists.
  void TearDown() override { closePopups(); }

  QWidget* widget() const { return frame->native()->widget; }
  // The browser is looked up by object name below the frame's widget on each call. It is null if
  // no such child exists, and helpWidget() follows the pointer without a check, so the help window
  // must have been created first.
  QTextBrowser* browser() const { return widget()->findChild<QTextBrowser*>("veldsparHelpBrowser"); }
  QMenuBar* bar() const { return widget()->findChild<QMenuBar*>(); }
  QWidget* helpWidget() const { return browser()->window(); }
  // The name is completed here: "Previous" looks for the widget called veldsparHelpPrevious.
  QPushButton* button(const char* name) const {
    return widget()->findChild<QPushButton*>(QString("veldsparHelp") + name);
  }

  // Opens the pull-down pulldownId of the menu bar and highlights its item itemId.
  QMenu* highlight(unsigned long pulldownId, unsigned long itemId) {
    // Both ids are looked up among the live actions, and null is returned when either is not
    // there, so callers assert on the result before they send a key.
    QAction* pulldown = actionWithId(bar()->actions(), pulldownId);
    if (!pulldown || !pulldown->menu()) return nullptr;
    // Making the entry active opens its pull-down, and the event pass lets it appear before an
    // item in it is highlighted.
    bar()->setActiveAction(pulldown);
    QApplication::processEvents();
    QMenu* menu = pulldown->menu();
    QAction* item = actionWithId(menu->actions(), itemId);
    if (!item) return nullptr;
    menu->setActiveAction(item);
    return menu;
  }

  // Members are destroyed in reverse order: the handler, the help window and the menu bar go
  // before the frame they were attached to.
  std::unique_ptr<IFrameWindow> frame;
  std::unique_ptr<IMenuBar> menuBar;
  std::unique_ptr<IHelpWindow> help;
  IHelpHandler handler;
};

TEST_F(HelpTest, F1OnAHighlightedMenuItemShowsItsPanel) {
  struct Case {
    const char* name;
    unsigned long pulldown, item, panel;
  } cases[] = {
      {"Save As", MI_FILE, MI_SAVE_AS, 201},
      {"an option", MI_CONFIGURE, MI_CASE, 401},
      {"Enter Search Parameters", MI_CONFIGURE, MI_PARAMETERS, 412},
      {"the nested Edit pull-down", MI_DISPLAY, MI_EDIT, 306},
      {"Exit, which has no panel: general help", MI_EXIT, MI_EXIT, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(highlight(c.pulldown, c.item), nullptr);
    // Highlighting a nested pull-down's entry opens it: F1 then goes to that one, with nothing in it highlighted.
    QWidget* popup = QApplication::activePopupWidget();
    // The key goes to the popup now on top rather than to the menu that highlight() returned. For
    // the nested Edit row these differ, and the expected panel 306 belongs to the Edit entry
    // itself.
    ASSERT_NE(popup, nullptr);
    pressF1(popup);
    EXPECT_TRUE(help->isShowing());
    EXPECT_EQ(help->currentPanel(), c.panel);
    // Each row must start with no menu open, or the popup found for the next row could be one left
    // from this row.
    closePopups();
  }
}

TEST_F(HelpTest, F1OnAFocusedControlShowsItsPanel) {
  struct Case {
    const char* name;
    unsigned long control, panel;
  } cases[] = {
      {"path field", EF_PATH, 41201},
      {"days field", EF_DAYS, 41204},
      {"Browse button", PB_BROWSE, 41205},
      {"a control without a panel: general help", WND_DISPLAY + 1000, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* field = new QLineEdit(widget());
    // The help lookup finds a control by this property and not by its class, so a plain line edit
    // can play the Browse button too.
    field->setProperty("veldsparId", QVariant::fromValue<qulonglong>(c.control));
    field->show();
    widget()->activateWindow();
    field->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), field);
    pressF1(field);
    // No two rows expect the same panel, so a key press that did nothing would leave the previous
    // row's number here and fail.
    EXPECT_EQ(help->currentPanel(), c.panel);
    // The frame's widget would otherwise keep the field until the end of the test, and the fields
    // would pile up from row to row.
    delete field;
  }
}

TEST_F(HelpTest, HelpMenuShowsGeneralHelpAndTheIndex) {
  QAction* general = actionWithId(actionWithId(bar()->actions(), MI_HELP)->menu()->actions(), MI_GENERAL_HELP);
  ASSERT_NE(general, nullptr);
  // trigger() runs the action as a choice from the menu would, without opening the menu.
  general->trigger();
  EXPECT_TRUE(help->isShowing());
  EXPECT_EQ(help->currentPanel(), 100u);
  EXPECT_EQ(browser()->window()->windowTitle(), QString("Help for Veldspar"));
  EXPECT_TRUE(browser()->toPlainText().contains("Using Veldspar"));

  QAction* index = actionWithId(actionWithId(bar()->actions(), MI_HELP)->menu()->actions(), MI_HELP_INDEX);
  ASSERT_NE(index, nullptr);
  index->trigger();
  EXPECT_TRUE(help->isShowing());
  // The HTML is needed here because the link targets, such as panel:305, do not appear in the
  // plain text.
  QString shown = browser()->toHtml();
  // The expected entries come from the help file itself, so a panel added there is checked without
  // a change here. Titles are escaped before the search because the HTML holds them in that form.
  for (const HelpPanel& p : loadHelpFile(programHelpFile()).panels) {
    SCOPED_TRACE(p.title);
    EXPECT_TRUE(shown.contains(QString::fromStdString(p.title).toHtmlEscaped()));
    EXPECT_TRUE(shown.contains(QString("panel:%1").arg(p.id)));
  }

  // Following a link of the index opens its panel.
  emit browser()->anchorClicked(QUrl("panel:305"));
  EXPECT_EQ(help->currentPanel(), 305u);
}

// Every step acts on the help window as a user would; page 0 is the index.
TEST_F(HelpTest, PreviousContentsIndexAndEscape) {
  enum Act { open, link, previous, backspace, altLeft, contents, index, escape };
  // The steps form one continuous session, so a row depends on the rows before it. Opening 200 and
  // following links to 201 and 202 leaves 200 and 201 to return to; Previous shows 201 with 200
  // still left, and Backspace shows 200 with nothing left. Contents and the index enter this
  // history like panels, while opening the window again starts an empty one.
  struct Step {
    const char* name;
    Act act;
    unsigned long panel;  // for open and link
    bool showing;
    unsigned long page;
    bool canGoBack;
  } steps[] = {
      {"opened on a panel", open, 200, true, 200, false},
      {"Previous at the first panel does nothing", previous, 0, true, 200, false},
      {"a link", link, 201, true, 201, true},
      {"another link", link, 202, true, 202, true},
      {"Previous returns", previous, 0, true, 201, true},
      {"Backspace returns", backspace, 0, true, 200, false},
      {"Alt+Left at the first panel does nothing", altLeft, 0, true, 200, false},
      {"Contents", contents, 0, true, 100, true},
      {"Index", index, 0, true, 0, true},
      {"a link of the index", link, 305, true, 305, true},
      {"Alt+Left returns to the index", altLeft, 0, true, 0, true},
      {"Previous returns to the contents", previous, 0, true, 100, true},
      {"Escape closes", escape, 0, false, 0, true},
      {"opened again, with nothing to go back to", open, 300, true, 300, false},
      {"so Previous does nothing", previous, 0, true, 300, false},
  };
  // Keys go straight to the browser, the widget that has the focus when a user reads a panel, and
  // have been handled when the call returns.
  auto key = [&](Qt::Key k, Qt::KeyboardModifiers modifiers) {
    QKeyEvent press(QEvent::KeyPress, k, modifiers);
    QApplication::sendEvent(browser(), &press);
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    switch (s.act) {
      case open:
        ASSERT_TRUE(help->showPanel(s.panel));
        break;
      case link:
        emit browser()->anchorClicked(QUrl(QString("panel:%1").arg(s.panel)));
        break;
      case previous:
        button("Previous")->click();
        break;
      case backspace:
        key(Qt::Key_Backspace, Qt::NoModifier);
        break;
      case altLeft:
        key(Qt::Key_Left, Qt::AltModifier);
        break;
      case contents:
        button("Contents")->click();
        break;
      case index:
        button("Index")->click();
        break;
      case escape:
        key(Qt::Key_Escape, Qt::NoModifier);
        break;
    }
    // The loop stops at the first wrong state, since the later steps would start from the wrong
    // page.
    ASSERT_EQ(help->isShowing(), s.showing);
    // Once the window is closed only its visibility is checked; the page and canGoBack given in
    // the Escape row are not used.
    if (!s.showing) continue;
    EXPECT_EQ(help->currentPanel(), s.page);
    // The page number alone would not show that the text changed too, so the index is also
    // searched for the link to one panel.
    if (s.page == 0) {
      EXPECT_TRUE(browser()->toHtml().contains("panel:412")) << "the index lists every panel";
    }
    EXPECT_EQ(button("Previous")->isEnabled(), s.canGoBack);
  }
}

// An owner in the screen's lower right corner: the help window still opens wholly on the screen.
TEST_F(HelpTest, OpensInsideTheAvailableAreaBesideOrOverItsOwner) {
  const QRect available = widget()->screen()->availableGeometry();
  // right() and bottom() name the last pixel inside the area, so this owner ends one pixel short
  // of both edges.
  widget()->setGeometry(available.right() - 300, available.bottom() - 200, 300, 200);
  const QRect owner = widget()->frameGeometry();
  ASSERT_TRUE(help->showPanel(100));
  const QRect placed = helpWidget()->frameGeometry();
  EXPECT_TRUE(available.contains(placed)) << placed.x() << "," << placed.y() << " " << placed.width() << "x"
                                          << placed.height();
  // Two windows placed edge to edge share no pixel. Growing the owner by one pixel on each side
  // makes such a neighbour count as beside it.
  EXPECT_TRUE(placed.intersects(owner.adjusted(-1, -1, 1, 1))) << "beside or over its owner";
}

// Where the help window goes for an owner, the screen's available area and the window's size.
TEST(HelpPlacement, WhollyInsideTheAvailableAreaBesideOrOverTheOwner) {
  // Rectangles are x, y, width, height. With room on the right, x is 100 + 300 = 400, and 400 +
  // 300 still fits in 800. In the next row 750 + 300 does not fit, so the window ends where the
  // owner begins: 450 - 300 = 150. An owner at y 500 would push the window to 700, so it is raised
  // to 600 - 200 = 400.
  struct Row {
    const char* name;
    QRect owner, available;
    QSize size;
    QRect expected;
  } rows[] = {
      {"room on the right", {100, 100, 300, 300}, {0, 0, 800, 600}, {300, 200}, {400, 100, 300, 200}},
      {"room only on the left", {450, 100, 300, 300}, {0, 0, 800, 600}, {300, 200}, {150, 100, 300, 200}},
      {"owner low on the screen: raised", {100, 500, 200, 100}, {0, 0, 800, 600}, {300, 200}, {300, 400, 300, 200}},
      {"owner partly off the screen", {-100, -50, 200, 100}, {0, 0, 800, 600}, {300, 200}, {100, 0, 300, 200}},
      {"no room beside: over it at its right edge", {0, 0, 800, 600}, {0, 0, 800, 600}, {300, 200},
       {500, 0, 300, 200}},
      {"an area that does not start at the origin", {0, 30, 640, 450}, {0, 30, 640, 450}, {300, 200},
       {340, 30, 300, 200}},
      {"a small area, owner in its corner", {200, 150, 100, 80}, {0, 0, 320, 240}, {300, 200}, {0, 40, 300, 200}},
      {"larger than the area: shrunk to it", {50, 50, 100, 100}, {0, 0, 400, 300}, {620, 460}, {0, 0, 400, 300}},
      {"no owner: centred", {}, {0, 0, 800, 600}, {300, 200}, {250, 200, 300, 200}},
  };
  // With no room on either side the right edges are aligned: 800 - 300 = 500, or 640 - 300 = 340
  // in the area that starts at y 30. Without an owner the spare space is halved: (800 - 300) / 2 =
  // 250 and (600 - 200) / 2 = 200.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const QRect placed = helpWindowPlacement(r.owner, r.available, r.size);
    EXPECT_EQ(placed, r.expected) << placed.x() << "," << placed.y() << " " << placed.width() << "x"
                                  << placed.height();
    EXPECT_TRUE(r.available.contains(placed));
  }
}

TEST_F(HelpTest, WithoutTheHandlerF1ShowsNothing) {
  // The fixture attached the handler in SetUp(), so it is taken off again here; the menu still
  // opens, and only the answer to F1 is gone.
  handler.stopHandlingEventsFor(frame.get());
  QMenu* menu = highlight(MI_FILE, MI_SAVE_AS);
  ASSERT_NE(menu, nullptr);
  pressF1(menu);
  EXPECT_FALSE(help->isShowing());
}

TEST(HelpLibraryTest, AddLibrariesLooksInTheCurrentDirectoryThenInHelp) {
  struct Case {
    const char* name;
    const char* inCurrentDir;  // null: no file there
    const char* inHelpDir;
    const char* panelTitle;    // null: adding the library throws
    const char* errorPiece;
  } cases[] = {
      {"current directory first", "Here", "There", "Here", nullptr},
      {"then the directories of HELP", nullptr, "There", "There", nullptr},
      {"missing everywhere", nullptr, nullptr, nullptr, "LOOKUP.HLP"},
      {"a file that does not parse", ":userdoc.\n:h1 res=1.A\n:bogus.\n", nullptr, nullptr, "LOOKUP.HLP:3:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir cwd, empty, helpDir;
    if (c.inCurrentDir) {
      writeFile(cwd / "LOOKUP.HLP", c.inCurrentDir[0] == ':' ? c.inCurrentDir : onePanel(c.inCurrentDir));
    }
    if (c.inHelpDir) writeFile(helpDir / "LOOKUP.HLP", onePanel(c.inHelpDir));
    ScopedCurrentDir inCwd(cwd.path());
    // HELP is a list separated by colons. The empty directory comes first to prove that the search
    // goes on after a directory without the file.
    ScopedEnv env("HELP", empty.path() + ":" + helpDir.path());

    IHelpWindow help(HELP_TABLE, nullptr);
    if (c.panelTitle) {
      help.addLibraries("LOOKUP.HLP");
      EXPECT_TRUE(help.hasLibrary());
      ASSERT_TRUE(help.showPanel(100));
      EXPECT_TRUE(visibleHelpText().contains(c.panelTitle));
    } else {
      try {
        help.addLibraries("LOOKUP.HLP");
        // This line is reached only if nothing was thrown. It records the failure and lets the
        // checks after the handler run.
        ADD_FAILURE() << "no exception";
      } catch (const IException& e) {
        EXPECT_NE(std::string(e.text()).find(c.errorPiece), std::string::npos) << e.text();
      }
      // A failed load must leave the window without a library, and asking it for a panel then
      // gives false.
      EXPECT_FALSE(help.hasLibrary());
      EXPECT_FALSE(help.showPanel(100));
    }
  }
}

// Regression: a fifo of that name hung start-up, a directory of that name hid the real file.
TEST(HelpLibraryTest, AddLibrariesPassesOverWhatIsNoRegularFile) {
  // The lambdas capture nothing, so they convert to this plain function pointer; returning void is
  // what allows ASSERT_EQ inside one.
  const struct {
    const char* name;
    void (*make)(const std::string& path);
  } cases[] = {
      {"a directory", [](const std::string& path) { std::filesystem::create_directory(path); }},
      {"a fifo", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir cwd, helpDir;
    // The odd entry lies in the current directory, which is searched first, so the real file is
    // found only if the search passes over it and goes on to HELP.
    c.make(cwd / "LOOKUP.HLP");
    writeFile(helpDir / "LOOKUP.HLP", onePanel("There"));
    ScopedCurrentDir inCwd(cwd.path());
    ScopedEnv env("HELP", helpDir.path());
    IHelpWindow help(HELP_TABLE, nullptr);
    help.addLibraries("LOOKUP.HLP");
    ASSERT_TRUE(help.showPanel(100));
    EXPECT_TRUE(visibleHelpText().contains("There"));
  }
}

}  // namespace
