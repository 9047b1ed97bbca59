// Results files: Save As writes the display's text, Load File puts a file's text into the display.
#include "app/SearchWindow.h"
#include "app/fileAccess.h"
#include "platform/IFileDialog.h"
#include "platform/IMenuBar.h"
#include "platform/IMessageBox.h"
#include "platform/IResourceLibrary.h"
#include "platform/ITitle.h"
#include "res/amle.h"

namespace {

IString resourceString(unsigned long id) { return applicationResources().loadString(id); }

}  // namespace

void SearchWindow::loadResults() {
  IFileDialog::Settings settings;
  settings.fileName = lastFile.isEmpty() ? IString("*.VSK") : lastFile;
  settings.saveAs = false;
  const IFileDialog dialog(nullptr, this, settings);
  if (!dialog.pressedOK()) return;

  loadResultsFile(dialog.fileName(0));
}

// A load that is refused or fails leaves the display, lastFile and the title as they were, and the
// user is told why.
void SearchWindow::loadResultsFile(const IString& name) {
  const IString cannotRead = name + " cannot be read or holds no text.";
  // Checked first: no regular file, too large for the display, fewer than two bytes.
  const IMultiLineEdit::ImportCheck check = IMultiLineEdit::checkImport(name.c_str());
  if (check != IMultiLineEdit::importable) {
    showMessageBox(check == IMultiLineEdit::tooLarge ? name + " is larger than the display can hold." : cannotRead,
                   IMessageBox::okButton | IMessageBox::warningIcon);
    return;
  }
  // The file goes in piece by piece while the window answers. Emptying and loading are one undo
  // step, so a read that fails half-way gives the old text back.
  holdDisplayRefresh(display);
  const bool replacing = !isMenuItemChecked(menuBar, MI_KEEP_RESULTS);
  display.beginUndoStep();
  if (replacing) clearDisplay(display);
  const unsigned long taken = display.importFromFile(name.c_str(), IMultiLineEdit::cfText);
  display.endUndoStep();
  if (taken == 0 && replacing) display.undo();  // a failed import has taken out what it put in
  releaseDisplayRefresh(display, true);
  if (taken == 0) {
    // Short of memory, the display has said so itself.
    if (!display.lackedMemory()) showMessageBox(cannotRead, IMessageBox::okButton | IMessageBox::warningIcon);
    return;
  }
  lastFile = name;
  windowTitle.setObjectText(lastFile);
  setTitleViewText(windowTitle, STR_TEXT_VIEW);
}

void SearchWindow::saveResults() {
  IFileDialog::Settings settings;
  settings.fileName = lastFile;
  settings.saveAs = true;
  const IFileDialog dialog(nullptr, this, settings);
  if (!dialog.pressedOK()) return;

  unsigned long written = 0;
  bool exported = false;
  if (dialog.returnCode() == 0) {
    const IString name = dialog.fileName(0);
    const int access = fileAccess(name);
    if (!name.isEmpty() && access == 1) {
      const IMessageBox::Response answer =
          showMessageBox(resourceString(STR_OVERWRITE), IMessageBox::queryIcon | IMessageBox::yesNoButton);
      if (answer != IMessageBox::yes) return;  // abandoned: no error box
    }
    if (!name.isEmpty() && (access == 0 || access == 1)) {
      written = display.exportToFile(name.c_str(), IMultiLineEdit::cfText);
      exported = true;
    }
  }
  if (written != 0) return;
  // An export short of memory has failed as a whole, so the user learns that the old file stands.
  if (exported && display.lackedMemory()) {
    showMessageBox(resourceString(STR_NO_MEMORY_SAVE), IMessageBox::warningIcon | IMessageBox::okButton);
    return;
  }
  // One box for every other failure: the dialog's, an empty name, a file that cannot be written, an
  // export that wrote nothing.
  showMessageBox(resourceString(STR_WRITE_ERROR), IMessageBox::informationIcon | IMessageBox::okButton);
}
