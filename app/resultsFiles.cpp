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

IMessageBox::Response showBox(SearchWindow* window, const IString& text, unsigned long style) {
  IMessageBox box(window);
  box.setTitle(IResourceId{MI_ABOUT});
  return box.show(text, style | IMessageBox::applicationModal | IMessageBox::moveable);
}

IString resourceString(unsigned long id) { return applicationResources().loadString(id); }

}  // namespace

void SearchWindow::loadResults() {
  IFileDialog::Settings settings;
  settings.fileName = lastFile.isEmpty() ? IString("*.VSK") : lastFile;
  settings.saveAs = false;
  const IFileDialog dialog(nullptr, this, settings);
  if (!dialog.pressedOK()) return;

  lastFile = dialog.fileName(0);
  windowTitle.setObjectText(lastFile);
  setTitleViewText(windowTitle, STR_TEXT_VIEW);
  if (!isMenuItemChecked(menuBar, MI_KEEP_RESULTS)) clearDisplay(display);
  holdDisplayRefresh(display);
  const unsigned long taken = display.importFromFile(lastFile.c_str(), IMultiLineEdit::cfText);
  releaseDisplayRefresh(display, true);
  // The import inserts nothing from a file it cannot open or one of fewer than two bytes; without a
  // word the user would see an emptied display and no reason.
  if (taken == 0) {
    showBox(this, lastFile + " cannot be read or holds no text.", IMessageBox::okButton | IMessageBox::warningIcon);
  }
}

void SearchWindow::saveResults() {
  IFileDialog::Settings settings;
  settings.fileName = lastFile;
  settings.saveAs = true;
  const IFileDialog dialog(nullptr, this, settings);
  if (!dialog.pressedOK()) return;

  unsigned long written = 0;
  if (dialog.returnCode() == 0) {
    const IString name = dialog.fileName(0);
    const int access = fileAccess(name);
    if (!name.isEmpty() && access == 0) {
      written = display.exportToFile(name.c_str(), IMultiLineEdit::cfText);
    } else if (!name.isEmpty() && access == 1) {
      const IMessageBox::Response answer =
          showBox(this, resourceString(STR_OVERWRITE), IMessageBox::queryIcon | IMessageBox::yesNoButton);
      if (answer != IMessageBox::yes) return;  // abandoned: no error box
      written = display.exportToFile(name.c_str(), IMultiLineEdit::cfText);
    }
  }
  // One box for every failure: the dialog's, an empty name, a file that cannot be written, an export
  // that wrote nothing.
  if (written == 0) {
    showBox(this, resourceString(STR_WRITE_ERROR), IMessageBox::informationIcon | IMessageBox::okButton);
  }
}
