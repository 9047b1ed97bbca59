// The main window's commands and menu rules: every menu item and accelerator by its id, the option
// items with the exclusions that keep their check marks equal to their flags, the "~Edit" item states,
// the editor launch by a right-button double-click, and the Stop and About boxes.
#include <cstdint>

#include "app/FileNameJob.h"
#include "app/SearchParametersDialog.h"
#include "app/SearchWindow.h"
#include "app/editorLaunch.h"
#include "app/printJob.h"
#include "app/programState.h"
#include "app/settingsProfile.h"
#include "engine/SearchJob.h"
#include "engine/searchDriver.h"
#include "platform/IApplication.h"
#include "platform/IMessageBox.h"
#include "platform/IResourceLibrary.h"
#include "platform/reportFile.h"
#include "res/amle.h"

namespace {

struct Option {
  unsigned long item;
  std::int32_t* flag;
  // Switching the option on switches these off, in this order.
  std::initializer_list<unsigned long> switchesOff;
};

// Exclusions stand on both rows of a pair: MI_NEWER names MI_OLDER and the reverse. Entered on one
// row only, an exclusion would let both options be on when they are chosen in the other order.
const Option options[] = {
    {MI_CASE, &caseFlag, {MI_FILES_ONLY}},
    {MI_ABSOLUTE, &absFlag, {MI_FILES_ONLY}},
    {MI_NOT, &notFlag, {MI_FILES_ONLY, MI_NAME}},
    {MI_NAME, &nameFlag, {MI_FILES_ONLY, MI_NOT, MI_LINE_NUMBERS}},
    {MI_LINE_NUMBERS, &lineFlag, {MI_FILES_ONLY, MI_NAME}},
    {MI_FILES_ONLY, &whereFlag, {MI_NAME, MI_CASE, MI_LINE_NUMBERS, MI_ABSOLUTE, MI_NOT}},
    {MI_NEWER, &lessFlag, {MI_OLDER}},
    {MI_OLDER, &moreFlag, {MI_NEWER}},
    {MI_SUBDIRS, &dirFlag, {}},
    {MI_IDLE, &idleFlag, {}},
    {MI_SKIP_BINARY, &exeFlag, {}},
    {MI_KEEP_RESULTS, &clearFlag, {}},
    {MI_DEFAULT_COLORS, &default_color, {}},
};

// A null result tells onCommand that the id is no option and belongs to its switch.
const Option* optionFor(unsigned long item) {
  for (const Option& option : options) {
    if (option.item == item) return &option;
  }
  return nullptr;
}

// Choosing an option item: off when it was on; else on, and its exclusions off.
void chooseOption(SearchWindow& window, const Option& option) {
  // The check mark decides the direction, not the flag, so the two must change together wherever
  // either is set.
  if (window.menuBar.isItemChecked(option.item)) {
    window.menuBar.checkItem(option.item, false);
    *option.flag = 0;
    return;
  }
  window.menuBar.checkItem(option.item, true);
  *option.flag = 1;
  // Each item listed in switchesOff needs a row of its own, since the optionFor result is used
  // without a null test. Choosing MI_NAME, for example, clears the marks of MI_FILES_ONLY, MI_NOT
  // and MI_LINE_NUMBERS along with whereFlag, notFlag and lineFlag.
  for (unsigned long other : option.switchesOff) {
    window.menuBar.checkItem(other, false);
    *optionFor(other)->flag = 0;
  }
  // Reached only when the option is switched on; switching it off returns earlier and leaves the
  // display's colors as they are.
  if (option.item == MI_DEFAULT_COLORS) {
    window.display.resetColor(IWindow::background);
    window.display.resetColor(IWindow::foreground);
  }
}

IString cursorLineText(SearchWindow& window) {
  return window.display.text(window.display.cursorLinePosition());
}

}  // namespace

bool SearchWindow::enableFileCommands(bool enable) {
  for (unsigned long item : {MI_START, MI_SAVE_AS, MI_LOAD_FILE, MI_PRINT}) menuBar.enableItem(item, enable);
  return enable;
}

bool SearchWindow::onCommand(ICommandEvent& event) {
  // Only the low 16 bits are compared with the item ids.
  const unsigned long id = event.commandId() & 0xFFFF;
  if (const Option* option = optionFor(id)) {
    chooseOption(*this, *option);
    return true;
  }
  switch (id) {
    case MI_START:
      // A stop request left from an earlier search is cleared before the new thread starts, or it
      // could end the new search. The thread comes last, after the menus and searchRunning
      // describe a running job.
      stopRequested = 0;
      takeMenusForJob(this);
      menuBar.enableItem(MI_STOP, true);
      searchRunning = 1;
      startSearchThread(this);
      return true;
    case MI_SAVE_AS:
      if (display.numberOfLines() > 0) {
        enableFileCommands(false);
        saveResults();
        enableFileCommands(true);
        display.resetChangedFlag();
      }
      return true;
    case MI_LOAD_FILE:
      enableFileCommands(false);
      loadResults();
      enableFileCommands(true);
      return true;
    case MI_PRINT:
      // On the job path endPrinting enables these commands again, both when the job ends and when
      // no thread can be created. Only the empty display has to undo this here.
      enableFileCommands(false);
      // An empty display sends nothing. Otherwise printing is a job like the others: one at a time,
      // and the window goes on while the spooler takes its time.
      if (display.numberOfLines() == 0) {
        enableFileCommands(true);
      } else {
        takeMenusForJob(this);
        startPrintThread(this);
      }
      return true;
    case MI_COPY:
      display.copy();
      return true;
    case MI_CUT:
      display.cut();
      return true;
    case MI_PASTE:
      display.paste();
      menuBar.enableItem(MI_SAVE_AS, true);
      return true;
    case MI_SELECT_ALL:
      // The cast turns -1 into the largest unsigned long, so the range reaches past the end of any
      // text.
      display.selectRange(0, static_cast<unsigned long>(-1));
      return true;
    case MI_UNDO:
      display.undo();
      return true;
    case MI_FONT:
      chooseFont();
      return true;
    case MI_WORD_WRAP: {
      // Word wrap has no row in the options table: its check mark is the state that is read and
      // inverted here.
      const bool wrap = !menuBar.isItemChecked(MI_WORD_WRAP);
      menuBar.checkItem(MI_WORD_WRAP, wrap);
      display.enableWordWrap(wrap);
      return true;
    }
    case MI_EXIT:
      // The report files are discarded first because this case counts on exit not coming back: no
      // break or return follows it.
      discardReportFiles(reportFileName);
      IApplication::current().exit(0);
    case MI_ABOUT:
      showAbout();
      return true;
    case MI_SAVE_SETTINGS:
      saveSettings(this);
      return true;
    case MI_STOP:
      confirmStop();
      return true;
    case MI_EDITOR:
      // The result is dropped, so a line that names no existing file has no visible effect.
      launchEditor(cursorLineText(*this));
      return true;
    case MI_COLLECT:
      // "~File" is disabled exactly while a job runs; a second job must not meet the first.
      if (menuBar.isItemEnabled(MI_FILE) && display.numberOfLines() > 0) {
        // The menus are not given back here: runFileNameJob does that when it ends, and
        // startFileNameThread when no thread could be created.
        takeMenusForJob(this);
        startFileNameThread(this);
      }
      return true;
    case MI_PARAMETERS:
      editSearchParameters(this);
      // This tests the stored values, not the dialog's result, so Start can become available even
      // after Cancel. If the dialog itself began a search, searchRunning is 1 and Start is left
      // alone.
      if (!dir_text.isEmpty() && !file_mask.isEmpty() && !search_text.isEmpty() && searchRunning == 0) {
        menuBar.enableItem(MI_START, true);
      }
      return true;
    case MI_VERSION_TEXT:
      display.addAsLast(applicationResources().loadString(MI_ABOUT).c_str(), IMultiLineEdit::noTran);
      return true;
    default:
      return false;
  }
}

// Copy, Cut and Paste are worked out afresh each time the Edit menu opens, so code that changes
// the selection or the clipboard need not update them.
bool SearchWindow::onMenuShowing(IMenuEvent& event) {
  if (event.menuId() != MI_EDIT) return false;
  const bool selected = display.hasSelectedText();
  menuBar.enableItem(MI_COPY, selected);
  menuBar.enableItem(MI_CUT, selected);
  menuBar.enableItem(MI_PASTE, IMultiLineEdit::clipboardHasText());
  return false;
}

bool SearchWindow::onMouseClicked(IMouseClickEvent& event) {
  if (event.mouseButton() != IMouseClickEvent::button2 || event.mouseAction() != IMouseClickEvent::doubleClick) {
    return false;
  }
  launchEditor(cursorLineText(*this));
  return true;
}

void SearchWindow::confirmStop() {
  IMessageBox box(this);
  box.setTitle(IResourceId{MI_STOP});
  const IMessageBox::Response answer =
      box.show(IResourceId{STR_CONFIRM_STOP}, IMessageBox::yesNoButton | IMessageBox::queryIcon |
                                                  IMessageBox::defButton1 | IMessageBox::applicationModal |
                                                  IMessageBox::moveable);
  if (answer == IMessageBox::yes) {
    // This only raises a flag and does not end the thread; the flag stays set until the next start
    // clears it. Disabling Stop keeps the request from being repeated from the menu.
    stopRequested = 1;
    disableMenuItem(menuBar, MI_STOP);
  }
}

void SearchWindow::showAbout() {
  IMessageBox box(this);
  box.setTitle(IResourceId{MI_ABOUT});
  box.show(IResourceId{STR_ABOUT}, IMessageBox::okButton | IMessageBox::informationIcon |
                                       IMessageBox::applicationModal | IMessageBox::moveable);
}
