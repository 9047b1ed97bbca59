// The "Search Parameters" dialog on the real main window: what it shows, how it cleans and checks the
// path, what OK, Start, Cancel and closing leave behind, the search that Start begins, and F1 on its
// controls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/SearchParametersDialog.h"
#include "app/SearchWindow.h"
#include "app/programState.h"
#include "platform/IThread.h"
#include "platform/qt/native.h"
#include "res/amle.h"
#include "support/fixtures.h"
#include "support/modal.h"

namespace {

// The dialog's controls carry their id in the dynamic property "veldsparId". A line edit without
// that property reads as 0, so an id of 0 would match the first such child instead of nothing.
QLineEdit* fieldOf(QWidget* dialog, unsigned long id) {
  for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
    if (edit->property("veldsparId").toULongLong() == id) return edit;
  }
  return nullptr;
}

// The same search as fieldOf over widgets of every class, which the F1 tests need because they
// also focus buttons.
QWidget* controlOf(QWidget* dialog, unsigned long id) {
  for (QWidget* w : dialog->findChildren<QWidget*>()) {
    if (w->property("veldsparId").toULongLong() == id) return w;
  }
  return nullptr;
}

// Activates dialog and gives control id the focus; the control, or null when it did not get it.
QWidget* focusOn(QWidget* dialog, unsigned long id) {
  QWidget* control = controlOf(dialog, id);
  if (!control) return nullptr;
  dialog->activateWindow();
  control->setFocus();
  // Focus arrives through window system events after the dialog is activated, so setFocus alone
  // proves nothing yet. Up to 100 rounds of at most 10 ms bound the wait to about a second, and
  // the loop ends as soon as the control has the focus.
  for (int i = 0; i < 100 && QApplication::focusWidget() != control; ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return QApplication::focusWidget() == control ? control : nullptr;
}

std::string textOf(QWidget* dialog, unsigned long id) {
  QLineEdit* edit = fieldOf(dialog, id);
  // The marker keeps a missing field apart from an empty one, so a comparison with "" cannot pass
  // because the id was not found.
  return edit ? edit->text().toStdString() : "<no field>";
}

// What the user types; a field left out keeps what the dialog showed.
struct Typed {
  // An empty string is a typed value that clears the field, while nullopt leaves the field alone.
  std::optional<std::string> path{}, mask{}, pattern{}, days{};
};

// Fills the fields of the parameters dialog as typed, then presses button.
ModalStep type(const Typed& typed, const std::string& button) {
  // The step is run later, when the dialog is up, so the lambda holds its own copy of typed. The
  // table in it points into that copy, which lives as long as the step.
  return {button, [typed](QWidget* dialog) {
            const std::pair<const std::optional<std::string>*, unsigned long> fields[] = {
                {&typed.path, EF_PATH}, {&typed.mask, EF_MASK}, {&typed.pattern, EF_PATTERN}, {&typed.days, EF_DAYS}};
            for (auto [value, id] : fields) {
              if (*value) fieldOf(dialog, id)->setText(QString::fromStdString(**value));
            }
          }};
}

// The four program settings that the dialog edits, gathered so that one EXPECT_EQ checks them
// together and a change to a single one is noticed.
struct Values {
  std::string path, mask, pattern;
  std::int32_t days;
  bool operator==(const Values&) const = default;
};
// gtest finds this operator through the namespace of Values and prints the four settings when a
// comparison fails, instead of raw bytes. The quotes make leading and trailing blanks visible.
std::ostream& operator<<(std::ostream& os, const Values& v) {
  return os << "{'" << v.path << "', '" << v.mask << "', '" << v.pattern << "', " << v.days << "}";
}

// Copies the globals that the dialog reads and writes, so a later change to them does not alter a
// snapshot already taken.
Values programValues() { return {dir_text.str(), file_mask.str(), search_text.str(), daysOld}; }

void setProgramValues(const Values& v) {
  dir_text = v.path;
  file_mask = v.mask;
  search_text = v.pattern;
  daysOld = v.days;
}

// The members are built before the constructor's body runs, so the window already exists when the
// program values and flags are set to their starting state. They are globals that outlive the
// fixture, hence the reset at both ends.
class ParametersDialogTest : public ::testing::Test {
 protected:
  ParametersDialogTest() {
    writeFile(scratch / "tree/a.txt", "alpha\nbeta\n");
    // The directory's name ends in a blank. The file in it is there only so that the directory
    // exists, and no "dir" without the blank is made next to it.
    writeFile(scratch / "tree/dir /keep", "");
    setProgramValues({"", "", "", 0});
    stopRequested = 0;
    searchRunning = 0;
  }
  ~ParametersDialogTest() override {
    setProgramValues({"", "", "", 0});
    stopRequested = 0;
  }

  // Runs command 1060's dialog through steps; the answerer's record of the windows it met.
  std::vector<ModalSeen> edit(std::vector<ModalStep> steps) {
    // The answerer has to exist before the dialog opens, because editSearchParameters does not
    // return until the dialog has ended and nothing here could press a button in the meantime.
    ModalAnswerer answer(std::move(steps));
    editSearchParameters(&window);
    // A dialog that ends before the listed steps are used up fails here, so a test that expects a
    // second window cannot pass without it.
    EXPECT_TRUE(answer.done());
    return answer.seen();
  }

  // The end of a search takes both signs: the Start item enabled again and no thread left running.
  // Events are processed while waiting so that the window can go on handling its messages, and
  // after 30 seconds the result is false instead of a test that hangs.
  bool waitForSearchEnd() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!(window.menuBar.isItemEnabled(MI_START) && IThread::runningCount() == 0)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
  }

  // The order of these members matters. The current directory and HELP are set before the window
  // is built, and since members are destroyed in reverse, the window is gone before either is
  // restored and before the scratch directory goes.
  TempDir scratch;
  ScopedCurrentDir inScratch{scratch.path()};  // the report file "__tmp__" is made here
  ScopedEnv help{"HELP", sourceDir() + "/res"};
  SearchWindow window{WND_MAIN};
  const std::string tree = scratch / "tree";
};

TEST_F(ParametersDialogTest, FirstRunShowsEmptyFieldsAndZeroDaysAndRefusesOKAtOnce) {
  std::vector<std::string> shown;
  QWidget* focused = nullptr;
  QWidget* pathField = nullptr;
  auto look = [&](QWidget* dialog) {
    pathField = fieldOf(dialog, EF_PATH);
    // This is the focus inside the dialog, which is known even if the window system has not made
    // the dialog the active window. QApplication::focusWidget would depend on that.
    focused = dialog->focusWidget();
    for (unsigned long id : {EF_PATH, EF_MASK, EF_PATTERN, EF_DAYS}) shown.push_back(textOf(dialog, id));
  };
  // Three windows are expected in turn: the dialog, where look runs before OK is pressed, then the
  // message box, then the same dialog again, still open because the path was refused.
  const std::vector<ModalSeen> seen = edit({{"OK", look}, {"OK"}, {"Cancel"}});

  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].title, "Search Parameters");
  EXPECT_EQ(shown, (std::vector<std::string>{"", "", "", "0"}));
  EXPECT_EQ(focused, pathField);
  EXPECT_EQ(seen[1].title, " Veldspar version 1.01");
  EXPECT_EQ(seen[1].text, "Invalid Path");
  EXPECT_EQ(seen[2].title, "Search Parameters");
  EXPECT_EQ(programValues(), (Values{"", "", "", 0}));
}

// The search holds a path of 507 and a mask of 511 bytes: the fields count bytes, not characters.
TEST_F(ParametersDialogTest, FieldsTakeNoMoreBytesThanTheSearchHolds) {
  struct Row {
    const char* name;
    unsigned long field;
    std::string typedKey;  // typed key by key, 600 times
    std::string initial;   // the program's value shown at the start
    std::size_t bytesShown, bytesAfterTyping;
  };
  // One separator and 599 letters make 600 bytes, which the field must show cut to 506.
  const std::string longPath = "/" + std::string(599, 'p');
  // The fields stop one byte short of what the search holds for path and mask: 506 of 507 and 510
  // of 511. In two-byte characters that is 253 and 255 of them, so a limit counted in characters
  // would let through 1012 bytes for the path. The days field shows 1 byte at the start because
  // daysOld is 0 and appears as "0".
  const Row rows[] = {
      {"path typed", EF_PATH, "a", "", 0, 506},
      {"path typed in two-byte characters", EF_PATH, "\xc3\xa9", "", 0, 506},
      {"mask typed in two-byte characters", EF_MASK, "\xc3\xa9", "", 0, 510},
      {"pattern typed", EF_PATTERN, "a", "", 0, 512},
      {"days typed", EF_DAYS, "1", "", 1, 4},
      {"a longer path from the settings is cut", EF_PATH, "a", longPath, 506, 506},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    dir_text = row.initial;
    std::size_t shown = 0, typed = 0;
    edit({{"Cancel", [&](QWidget* dialog) {
             QLineEdit* field = fieldOf(dialog, row.field);
             shown = field->text().toUtf8().size();
             // insert puts text in at the cursor like a key press, so the limit is met one
             // character at a time, whereas setText would hand over everything at once. 600
             // characters are more than any of the fields takes.
             for (int i = 0; i < 600; ++i) field->insert(QString::fromUtf8(row.typedKey.c_str()));
             typed = field->text().toUtf8().size();
           }}});
    EXPECT_EQ(shown, row.bytesShown);
    EXPECT_EQ(typed, row.bytesAfterTyping);
  }
}

TEST_F(ParametersDialogTest, OKCleansThePathTestsItAndStoresItWithOneSeparator) {
  struct Row {
    const char* name;
    std::string typed;
    std::string stored;
  };
  // The path passes through three forms. For "  tree/  " the outer blanks go first, then the
  // trailing separators, which leaves the name that is tested, and one separator is added for
  // storing. The root must survive this: " /// " may not end up empty. A relative path is tested
  // against the current directory, which is the scratch directory, and is stored relative.
  const Row rows[] = {
      {"blanks around and a trailing separator", "  " + tree + "/  ", tree + "/"},
      {"several trailing separators", tree + "///", tree + "/"},
      // Tested with its blank ("dir " exists, "dir" does not), stored without it.
      {"a blank before the last separator", tree + "/dir /", tree + "/dir/"},
      {"a relative path", "tree", "tree/"},
      {"the root", "/", "/"},
      {"the root typed with blanks and separators", " /// ", "/"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<ModalSeen> seen = edit({type({row.typed, "*.txt", "alpha", "3"}, "OK")});
    EXPECT_EQ(seen.size(), 1u);  // no "Invalid Path"
    EXPECT_EQ(programValues(), (Values{row.stored, "*.txt", "alpha", 3}));
    EXPECT_EQ(IThread::runningCount(), 0);  // OK starts no search
  }
}

TEST_F(ParametersDialogTest, ARefusedPathKeepsTheDialogOpenWithWhatWasTyped) {
  struct Row {
    const char* name;
    std::string typed;
    const char* button;
  };
  // A drive letter has no special meaning here: "c:" and "C:/" are names that do not exist, so
  // they are refused like the missing directory. Both buttons occur because OK and Start must
  // check the path alike.
  const Row rows[] = {
      {"empty", "", "OK"},
      {"blanks only", " \t ", "OK"},
      {"one character naming nothing", "a", "OK"},
      {"two characters naming nothing", "zq", "Start"},
      {"a drive letter and colon", "c:", "OK"},
      {"a drive root", "C:/", "Start"},
      {"a missing directory", tree + "/missing/", "Start"},
  };
  // Each of these values differs from what the step types, so a setting stored before the path was
  // checked would show up.
  const Values before{"/before/", "*.c", "beta", 5};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    setProgramValues(before);
    // An accepted Start sets this flag to 0, so a 1 that is still there afterwards shows that the
    // refusal came before anything was started.
    stopRequested = 1;
    std::string fieldAfter;
    const std::vector<ModalSeen> seen =
        edit({type({row.typed, "*.txt", "alpha", "9"}, row.button),
              {"OK"},
              {"Cancel", [&](QWidget* dialog) { fieldAfter = textOf(dialog, EF_PATH); }}});
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].text, "Invalid Path");
    EXPECT_EQ(seen[2].title, "Search Parameters");
    // The field still holds the raw text, for example " \t " with its blanks: cleaning must not be
    // written back into the dialog when the path is refused.
    EXPECT_EQ(fieldAfter, row.typed);
    EXPECT_EQ(programValues(), before);
    EXPECT_EQ(stopRequested, 1);
  }
}

TEST_F(ParametersDialogTest, CancelAndClosingChangeNothingAndKeepTheMessageLoop) {
  struct Row {
    const char* name;
    std::function<void(QWidget*)> end;  // none: Cancel is pressed
  };
  const Row rows[] = {
      {"Cancel", nullptr},
      {"closed by the window manager", [](QWidget* dialog) { dialog->close(); }},
      {"Esc", [](QWidget* dialog) {
         // A line edit does not use Esc itself, so the event travels up from the path field to the
         // dialog, as it would for a user who is typing there.
         QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
         QApplication::sendEvent(fieldOf(dialog, EF_PATH), &esc);
       }},
  };
  const Values before{tree + "/", "*.c", "beta", 5};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    setProgramValues(before);
    // A button that is not there once the dialog has gone: the answerer only notes it.
    bool closedByItself = false;
    // The values typed first are ones the dialog would accept, since "/" exists, so unchanged
    // settings afterwards are due to the way the dialog ended and not to a refused path.
    ModalAnswerer answer({{row.end ? "no such button" : "Cancel", [&](QWidget* dialog) {
                             // Only the filling part of the step is borrowed from type, so the
                             // empty button name is never pressed.
                             type({"/", "*", "gamma", "1"}, "").before(dialog);
                             if (row.end) row.end(dialog);
                             closedByItself = !dialog->isVisible();
                           }}});
    // A dialog's end must not end the program's message loop, as the main frame's does.
    QTimer::singleShot(0, [&] {
      editSearchParameters(&window);
      QTimer::singleShot(0, [] { QCoreApplication::exit(7); });
    });
    // If the dialog never ends, this timer leaves the loop after 20 seconds with 9, and the
    // comparison with 7 fails instead of waiting for ever.
    QTimer::singleShot(20000, [] { QCoreApplication::exit(9); });
    EXPECT_EQ(QApplication::exec(), 7);
    if (row.end) {
      EXPECT_TRUE(closedByItself);
    }
    EXPECT_EQ(answer.seen().size(), 1u);
    EXPECT_EQ(programValues(), before);
  }
}

TEST_F(ParametersDialogTest, MaskLosesTrailingBlanksPatternKeepsItsBlanksDaysAreParsed) {
  struct Row {
    const char* name;
    std::string mask, pattern, days;
    Values stored;
    std::string daysShownNext;
  };
  const std::string path = tree + "/";
  // The days text is read as an optional blank and sign followed by digits up to the first other
  // character: "12x" gives 12, "abc" and "-" give 0. The four-byte limit of the field acts before
  // that, so "123456" becomes "1234" and then 1234.
  const Row rows[] = {
      {"blanks around mask and pattern", " *.txt ", " a b ", "1", {path, " *.txt", " a b ", 1}, "1"},
      {"empty days", "*", "a", "", {path, "*", "a", 0}, "0"},
      {"no digits", "*", "a", "abc", {path, "*", "a", 0}, "0"},
      {"digits with a tail", "*", "a", "12x", {path, "*", "a", 12}, "12"},
      {"a leading blank", "*", "a", " 7", {path, "*", "a", 7}, "7"},
      {"a plus sign", "*", "a", "+7", {path, "*", "a", 7}, "7"},
      {"a minus sign", "*", "a", "-3", {path, "*", "a", -3}, "-3"},
      {"leading zeros", "*", "a", "007", {path, "*", "a", 7}, "7"},
      {"more than four characters are cut", "*", "a", "123456", {path, "*", "a", 1234}, "1234"},
      {"a sign alone", "*", "a", "-", {path, "*", "a", 0}, "0"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    edit({type({tree, row.mask, row.pattern, row.days}, "OK")});
    EXPECT_EQ(programValues(), row.stored);
    std::string shownNext;
    // Opening the dialog again shows the stored number and not the old text, so "007" comes back
    // as "7".
    edit({{"Cancel", [&](QWidget* dialog) { shownNext = textOf(dialog, EF_DAYS); }}});
    EXPECT_EQ(shownNext, row.daysShownNext);
  }
}

TEST_F(ParametersDialogTest, StartWithPathMaskAndPatternRunsASearchWithTheNewValues) {
  // Set as if an earlier search had been stopped: Start has to clear the flag before the new
  // search runs.
  stopRequested = 1;
  edit({type({tree + "/", "*.txt", "alpha", "0"}, "Start")});

  EXPECT_EQ(stopRequested, 0);
  EXPECT_FALSE(window.menuBar.isItemEnabled(MI_START));
  EXPECT_FALSE(window.menuBar.isItemEnabled(MI_CONFIGURE));
  EXPECT_FALSE(window.menuBar.isItemEnabled(MI_FILE));
  EXPECT_TRUE(window.menuBar.isItemEnabled(MI_STOP));
  // The report is read only after the search has ended, and nothing below makes sense on a
  // timeout, so this one is an ASSERT.
  ASSERT_TRUE(waitForSearchEnd());
  EXPECT_EQ(searchRunning, 0);
  const std::string report = window.display.text().str();
  EXPECT_NE(report.find("Searching in \"" + tree + "/\""), std::string::npos) << report;
  EXPECT_NE(report.find(tree + "/a.txt"), std::string::npos) << report;
  EXPECT_NE(report.find("alpha"), std::string::npos) << report;
}

TEST_F(ParametersDialogTest, NoSearchWithoutAllThreeStringsOrWithOK) {
  struct Row {
    const char* name;
    std::string mask, pattern, button;
    std::int32_t stopAfter;
  };
  // The mask is judged after its trailing blanks are gone, so two blanks count as empty. Start
  // clears stopRequested even when no search follows, while OK leaves it at 1; stopAfter tells the
  // two apart.
  const Row rows[] = {
      {"Start with an empty mask", "", "alpha", "Start", 0},
      {"Start with a mask of blanks", "  ", "alpha", "Start", 0},
      {"Start with an empty pattern", "*", "", "Start", 0},
      {"OK with all three", "*", "alpha", "OK", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    stopRequested = 1;
    // Gives each row the same starting point, so the check below that Start is enabled does not
    // depend on the row before.
    window.menuBar.enableItem(MI_START, true);
    edit({type({tree, row.mask, row.pattern, "0"}, row.button)});
    EXPECT_EQ(IThread::runningCount(), 0);
    EXPECT_EQ(stopRequested, row.stopAfter);
    EXPECT_EQ(searchRunning, 0);
    EXPECT_TRUE(window.menuBar.isItemEnabled(MI_START));
    EXPECT_TRUE(window.menuBar.isItemEnabled(MI_CONFIGURE));
    EXPECT_TRUE(window.menuBar.isItemEnabled(MI_FILE));
    EXPECT_FALSE(window.menuBar.isItemEnabled(MI_STOP));
    // The path is stored even though no search began: the missing mask or pattern prevents the
    // search, not the saving of the settings.
    EXPECT_EQ(dir_text.str(), tree + "/");
  }
}

// F1 on a dialog control goes to the owner's help window: a control's own panel, or for one without a
// panel the dialog's general help; nothing once the owner has no help handler.
TEST_F(ParametersDialogTest, F1OnAControlShowsItsPanelInTheOwnersHelp) {
  struct Row {
    const char* name;
    unsigned long control;
    bool handlerAttached;
    unsigned long panel;  // 0: no help shown
  };
  // The last row expects 0 directly after a row that showed panel 100, so a page left over from an
  // earlier row must not be reported.
  const Row rows[] = {
      {"path field", EF_PATH, true, 41201},
      {"mask field", EF_MASK, true, 41202},
      {"pattern field", EF_PATTERN, true, 41203},
      {"days field", EF_DAYS, true, 41204},
      {"Browse button", PB_BROWSE, true, 41205},
      {"Start, which has no panel: general help", PB_START, true, 100},
      {"Cancel, which has no panel: general help", DID_CANCEL_BUTTON, true, 100},
      {"no help handler on the owner", EF_PATH, false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() == "veldsparHelpWindow") w->hide();
    }
    if (!row.handlerAttached) window.helpHandler.stopHandlingEventsFor(&window);
    unsigned long shown = 0;
    bool focused = false;
    edit({{"Cancel", [&](QWidget* dialog) {
             QWidget* control = focusOn(dialog, row.control);
             focused = control != nullptr;
             // Leaving early keeps focused false, which fails the row below, and the step still
             // presses Cancel so that the dialog does not stay open.
             if (!control) return;
             QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
             QApplication::sendEvent(control, &f1);
             shown = window.helpWindow.currentPanel();
           }}});
    // All rows share one window, so the handler is attached again before the next row can run
    // without it by accident.
    if (!row.handlerAttached) window.helpHandler.handleEventsFor(&window);
    EXPECT_TRUE(focused);
    EXPECT_EQ(shown, row.panel);
  }
}

// Input as the window system delivers it: a window that a modal one blocks does not get it.
void click(QWidget* w) {
  QWidget* window = w->window();
  // The event goes to the native window, which takes positions relative to itself, so the widget's
  // centre is mapped to it first. An event sent straight to the widget would skip the blocking by
  // a modal window.
  QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, w->mapTo(window, w->rect().center()));
}
// The key goes to a window, and the widget that has the focus inside it receives it. A test must
// therefore call focusOn before it presses F1 for a certain control.
void key(QWidget* window, Qt::Key k) { QTest::keyClick(window->windowHandle(), k); }

// Looked up anew on each call and null when no such window exists, so callers hold no pointer from
// an earlier step.
QWidget* helpWidget() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w->objectName() == "veldsparHelpWindow") return w;
  }
  return nullptr;
}

// A click on the first link the help window shows.
void clickFirstLink() {
  QWidget* help = helpWidget();
  auto* browser = help ? help->findChild<QTextBrowser*>("veldsparHelpBrowser") : nullptr;
  if (!browser) return;
  // Walks the laid-out text by blocks and fragments until one is a link. If there is none, nothing
  // is clicked, and the caller notices because the page does not change.
  for (QTextBlock b = browser->document()->begin(); b.isValid(); b = b.next()) {
    for (auto f = b.begin(); !f.atEnd(); ++f) {
      if (!f.fragment().charFormat().isAnchor()) continue;
      QTextCursor at(browser->document());
      // One character into the link, so that the cursor's rectangle lies on the link's text and
      // not at its left edge, where the click could miss it.
      at.setPosition(f.fragment().position() + 1);
      const QPoint inView = browser->cursorRect(at).center();
      QTest::mouseClick(help->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                        browser->viewport()->mapTo(help, inView));
      return;
    }
  }
}

QPushButton* helpButton(const char* name) {
  QWidget* help = helpWidget();
  return help ? help->findChild<QPushButton*>(QString("veldsparHelp") + name) : nullptr;
}

// Whether the window manager keeps window above owner: owner is among its transient parents.
bool keptAbove(QWidget* window, QWidget* owner) {
  // The dialog may stand between the two windows, so the whole chain of transient parents is
  // followed and not just the first one.
  for (QWindow* w = window->windowHandle()->transientParent(); w; w = w->transientParent()) {
    if (w == owner->windowHandle()) return true;
  }
  return false;
}

// Help shown by F1 in the open dialog takes clicks and keys while the dialog stays open, and stays
// above the main window once the dialog is gone.
TEST_F(ParametersDialogTest, HelpShownFromTheDialogCanBeUsedWhileItIsOpen) {
  if (QWidget* old = helpWidget()) old->hide();
  QWidget* mainWidget = window.native()->widget;
  std::vector<std::pair<std::string, unsigned long>> pages;  // after each step, the page shown
  bool stillModal = true, escapeClosed = false, aboveOwner = false;
  // The expected pages follow one history: F1 shows 41201, Index 0, the link some panel, then
  // Previous returns to the index and Backspace to 41201. Button and key therefore have to step
  // back through the same list.
  edit({{"Cancel", [&](QWidget* dialog) {
           if (!focusOn(dialog, EF_PATH)) return;
           key(dialog, Qt::Key_F1);
           QWidget* help = helpWidget();
           if (!help || !window.helpWindow.isShowing()) return;
           pages.emplace_back("F1", window.helpWindow.currentPanel());
           aboveOwner = keptAbove(help, mainWidget);
           click(helpButton("Index"));
           pages.emplace_back("Index", window.helpWindow.currentPanel());
           clickFirstLink();
           pages.emplace_back("link", window.helpWindow.currentPanel());
           click(helpButton("Previous"));
           pages.emplace_back("Previous", window.helpWindow.currentPanel());
           key(help, Qt::Key_Backspace);
           pages.emplace_back("Backspace", window.helpWindow.currentPanel());
           key(help, Qt::Key_Escape);
           escapeClosed = !window.helpWindow.isShowing();
           // Esc went to the help window, so it must close that one only and leave the dialog both
           // visible and modal.
           stillModal = QApplication::activeModalWidget() == dialog && dialog->isVisible();
           // Shown again, it is left open when the dialog goes.
           focusOn(dialog, EF_MASK);
           key(dialog, Qt::Key_F1);
         }}});
  // The lambda returns early when the focus or the help window is missing, which leaves pages
  // short. This check has to stop the test before the elements are used.
  ASSERT_EQ(pages.size(), 5u);
  EXPECT_EQ(pages[0].second, 41201u);
  EXPECT_EQ(pages[1].second, 0u) << "the index";
  EXPECT_NE(pages[2].second, 0u) << "a panel of the index";
  EXPECT_EQ(pages[3].second, 0u);
  EXPECT_EQ(pages[4].second, 41201u);
  EXPECT_TRUE(aboveOwner);
  EXPECT_TRUE(escapeClosed);
  EXPECT_TRUE(stillModal);

  // Lets the events left over from the dialog's end be handled first, so the checks see the help
  // window as it stays.
  QApplication::processEvents();
  ASSERT_TRUE(window.helpWindow.isShowing());
  EXPECT_EQ(window.helpWindow.currentPanel(), 41202u);
  ASSERT_NE(helpWidget(), nullptr);
  EXPECT_TRUE(keptAbove(helpWidget(), mainWidget));
  // A click must still work after the dialog has gone, when the help window hangs on the main
  // window alone.
  click(helpButton("Contents"));
  EXPECT_EQ(window.helpWindow.currentPanel(), 100u);
}

}  // namespace
