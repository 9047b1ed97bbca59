// The search path's test and the folder browser of the parameters dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <string>
#include <vector>

#include "app/SearchParametersDialog.h"
#include "app/SearchWindow.h"
#include "app/pathValidation.h"
#include "app/programState.h"
#include "platform/drives.h"
#include "res/amle.h"
#include "support/fixtures.h"
#include "support/modal.h"

namespace {

// Runs validatePath over paths that exist, are missing or name a drive. Files pass as well as
// directories: only existence counts, except that a drive letter with a colon is refused.
TEST(ValidatePath, JudgesEveryPathByItsStatusButRefusesDrives) {
  TempDir scratch;
  writeFile(scratch / "sub/file.cfg", "x");
  writeFile(scratch / "ab/keep", "");
  // The relative rows depend on this: "sub" and "ab" exist only below the scratch directory, and
  // "s" and "cd" must name nothing there.
  ScopedCurrentDir inScratch(scratch.path());
  struct Row {
    const char* name;
    std::string path;
    // 0 accepts the path, -1 refuses it. Short names get no special treatment: "ab" passes and
    // "cd" fails only because one exists and the other does not.
    int expected;
  };
  const Row rows[] = {
      {"an existing directory", scratch.path(), 0},
      {"an existing file", scratch / "sub/file.cfg", 0},
      {"a relative directory", "sub", 0},
      {"a relative file", "sub/file.cfg", 0},
      {"the root directory", "/", 0},
      {"a missing path", scratch / "missing", -1},
      {"a relative missing path", "missing", -1},
      {"empty", "", -1},
      {"a lone dot: the current directory", ".", 0},
      {"one character naming nothing", "s", -1},
      {"two dots: the parent directory", "..", 0},
      {"two characters naming a directory", "ab", 0},
      {"two characters naming nothing", "cd", -1},
      {"a drive letter and colon", "C:", -1},
      {"a lower-case drive letter and colon", "c:", -1},
      {"a colon behind a character that is no letter", "@:", -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(validatePath(row.path), row.expected);
    // Checking a path, even one that names another drive, must leave the current drive as it was.
    EXPECT_EQ(currentDrive(), fixedDriveNumber);
  }
}

// Null when the dialog has no line edit with this control number; the steps below use the result
// unchecked.
QLineEdit* fieldOf(QWidget* dialog, unsigned long id) {
  for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
    if (edit->property("veldsparId").toULongLong() == id) return edit;
  }
  return nullptr;
}

// What the folder browser showed.
struct Offered {
  std::string title;
  std::string name;  // the fully qualified name it would give back as it stands
  std::string directory;
  bool saveAs = false;
};

TEST(BrowseForPath, OffersTheFieldsDirectoryAndPutsTheChosenOneIntoTheField) {
  TempDir scratch;
  writeFile(scratch / "work/keep", "");
  writeFile(scratch / "other/keep", "");
  ScopedCurrentDir inScratch(scratch.path());  // no settings file here
  ScopedEnv help("HELP", sourceDir() + "/res");
  SearchWindow window(WND_MAIN);
  const std::string work = scratch / "work";
  const std::string other = scratch / "other";

  struct Row {
    const char* name;
    std::string field;
    // Empty when the start directory cannot be told beforehand; the expected name is then built
    // from the directory the browser showed. An empty fieldAfter is handled the same way.
    std::string offered;
    std::string moveTo;  // a directory the user moves to in the browser; empty: stays
    std::string answer;  // "Save" or "Cancel"
    std::string fieldAfter;
  };
  const Row rows[] = {
      {"a directory with trailing blanks", work + "/   ", work + "/Search Path", "", "Save", work + "/"},
      {"a directory without its separator", work, work + "/Search Path", "", "Save", work + "/"},
      {"several trailing separators", work + "///", work + "/Search Path", "", "Save", work + "/"},
      // The browser starts where it starts by default (the last directory it showed, else the current one).
      {"an empty field", "", "", "", "Save", ""},
      {"the root", "/", "/Search Path", "", "Save", "/"},
      {"moved to another directory", work, work + "/Search Path", other, "Save", other + "/"},
      // Regression: a relative directory came back relative, not fully qualified.
      {"a relative directory", "work", work + "/Search Path", "", "Save", work + "/"},
      {"cancelled", work + " ", work + "/Search Path", "", "Cancel", work + " "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A value that no row would produce. It shows that neither browsing nor the final Cancel
    // writes to the settings.
    dir_text = "/kept/";
    Offered offered;
    std::string fieldAfter;
    bool pathFocused = false;
    // Three windows in turn: the dialog, whose Browse is pressed, the browser on top of it, and
    // the dialog again, where the result is read before Cancel discards it.
    ModalAnswerer answer({
        {"Browse",
         [&](QWidget* dialog) {
           fieldOf(dialog, EF_PATH)->setText(QString::fromStdString(row.field));
           fieldOf(dialog, EF_MASK)->setFocus();  // so the browser's focus change shows
         }},
        {row.answer,
         [&](QWidget* w) {
           auto* browser = qobject_cast<QFileDialog*>(w);
           // A failed ASSERT leaves only this lambda. The browser is still answered, and offered
           // stays empty, so the checks after the dialog fail too.
           ASSERT_NE(browser, nullptr);
           // Taken before any move, so it records what the browser offered by itself. value(0)
           // gives an empty string if nothing is selected.
           offered = {browser->windowTitle().toStdString(), browser->selectedFiles().value(0).toStdString(),
                      browser->directory().absolutePath().toStdString(), browser->acceptMode() == QFileDialog::AcceptSave};
           // The offered name moves along with the directory, so Save then gives other + "/Search
           // Path", and the field receives only its directory, other + "/".
           if (!row.moveTo.empty()) browser->setDirectory(QString::fromStdString(row.moveTo));
         }},
        {"Cancel",
         [&](QWidget* dialog) {
           fieldAfter = fieldOf(dialog, EF_PATH)->text().toStdString();
           pathFocused = dialog->focusWidget() == fieldOf(dialog, EF_PATH);
         }},
    });
    editSearchParameters(&window);

    EXPECT_TRUE(answer.done());
    EXPECT_EQ(offered.title, "Select Search Path");
    // The root already ends in its separator; adding another would make "//Search Path".
    const std::string browsed = offered.directory == "/" ? "/" : offered.directory + "/";
    EXPECT_EQ(offered.name, row.offered.empty() ? browsed + "Search Path" : row.offered);
    EXPECT_TRUE(offered.saveAs);  // any name is taken, also one that does not exist
    // In the cancelled row the field must keep even its trailing blank: the path is cleaned only
    // when a choice is taken over.
    EXPECT_EQ(fieldAfter, row.fieldAfter.empty() ? browsed : row.fieldAfter);
    // Save puts the focus on the path field, while Cancel leaves it on the mask field, where the
    // first step set it.
    EXPECT_EQ(pathFocused, row.answer == "Save");
    EXPECT_EQ(dir_text.str(), "/kept/");  // the field reaches the settings only through OK or Start
  }
  dir_text = "";
}

// Follows a choice the whole way: Browse fills the field, Save returns to the dialog, and only OK
// stores the path, with its separator.
TEST(BrowseForPath, TheChosenDirectoryIsStoredByALaterOK) {
  TempDir scratch;
  writeFile(scratch / "work/keep", "");
  ScopedCurrentDir inScratch(scratch.path());
  ScopedEnv help("HELP", sourceDir() + "/res");
  SearchWindow window(WND_MAIN);
  dir_text = "";
  ModalAnswerer answer({
      {"Browse", [&](QWidget* dialog) { fieldOf(dialog, EF_PATH)->setText(QString::fromStdString(scratch / "work")); }},
      {"Save"},
      {"OK"},
  });
  editSearchParameters(&window);
  EXPECT_TRUE(answer.done());
  EXPECT_EQ(dir_text.str(), scratch / "work/");
  // OK stored the mask and pattern as well, so all three global strings are emptied for the tests
  // that follow.
  dir_text = "";
  file_mask = "";
  search_text = "";
}

}  // namespace
