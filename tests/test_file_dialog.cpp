// The platform's file dialog: where it starts, what it lists, and the name it gives back.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLineEdit>
#include <string>

#include "platform/IFileDialog.h"
#include "support/fileDialog.h"
#include "support/fixtures.h"
#include "support/modal.h"

namespace {

// The name the user types into the dialog's file name field.
ModalStep typeName(const std::string& name, const std::string& button, std::string* shownDirectory,
                   QStringList* shownFilters) {
  // The lambda copies what it captures, so the step can run after this function has returned; the
  // two variables pointed to must live until the dialog has closed.
  return {button, [=](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            // For any other kind of window both outputs stay empty, and the directory comparison
            // in the test then fails.
            if (!dialog) return;
            *shownDirectory = dialog->directory().absolutePath().toStdString();
            *shownFilters = dialog->nameFilters();
            // An empty name leaves the field as the dialog filled it: the second row types
            // nothing, presses Open and still expects RESULTS.VSK.
            if (!name.empty()) typeFileName(dialog, QString::fromStdString(name));
          }};
}

TEST(FileDialog, StartsFromTheInitialNameAndGivesTheChosenNameFullyQualified) {
  TempDir scratch;
  writeFile(scratch / "old/RESULTS.VSK", "x");
  writeFile(scratch / "old/notes.txt", "x");
  struct Row {
    const char* name;
    IFileDialog::Settings settings;
    std::string typed, button;
    std::string directory;
    QStringList filters;
    bool ok;
    std::string chosen;
  };
  const std::string old = scratch / "old";
  const QStringList all{QStringLiteral("All Files (*)")};
  const Row rows[] = {
      {"open: a pattern lists by it", {old + "/*.VSK", "", false}, "RESULTS.VSK", "Open", old, {"*.VSK"}, true,
       old + "/RESULTS.VSK"},
      {"open: a file offers its own directory", {old + "/RESULTS.VSK", "", false}, "", "Open", old, all, true,
       old + "/RESULTS.VSK"},
      {"save as: a new name is taken", {old + "/RESULTS.VSK", "Title", true}, "new.vsk", "Save", old, all, true,
       old + "/new.vsk"},
      {"save as: an existing name is taken without a question", {old + "/*.VSK", "", true}, "notes.txt", "Save", old,
       {"*.VSK"}, true, old + "/notes.txt"},
      {"cancelled", {old + "/RESULTS.VSK", "", false}, "", "Cancel", old, all, false, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string directory;
    QStringList filters;
    // The answerer has to exist before the dialog object, because the constructor on the next line
    // shows the dialog and returns only once a button has been pressed.
    ModalAnswerer answer({typeName(row.typed, row.button, &directory, &filters)});
    IFileDialog dialog(nullptr, nullptr, row.settings);
    EXPECT_TRUE(answer.done());
    ASSERT_EQ(answer.seen().size(), 1u);
    // Only a row that sets a title checks it; the dialog's own default is left open.
    if (!row.settings.title.isEmpty()) {
      EXPECT_EQ(answer.seen()[0].title, row.settings.title.str());
    }
    EXPECT_EQ(directory, row.directory);
    EXPECT_EQ(filters, row.filters);
    EXPECT_EQ(dialog.pressedOK(), row.ok);
    // The return code is 0 even for the cancelled row, so only pressedOK() and the empty file name
    // tell a cancel from a choice.
    EXPECT_EQ(dialog.returnCode(), 0);
    EXPECT_EQ(dialog.fileName(0).str(), row.chosen);
  }
}

}  // namespace
