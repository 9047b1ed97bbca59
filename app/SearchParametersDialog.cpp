/*
 * Lets the user edit the search parameters in a modal dialog and stores the accepted values in the
 * program state. editSearchParameters copies the globals into four local strings, and the dialog
 * holds references to those copies, so they must outlive it. Accepting writes the fields back
 * through the references once the path has passed validatePath. The copies reach the globals after
 * the dialog has closed with anything but Cancel, and a Start result then goes on to launch the
 * search thread.
 */
#include "app/SearchParametersDialog.h"

#include "app/SearchWindow.h"
#include "app/blanks.h"
#include "app/pathValidation.h"
#include "app/programState.h"
#include "engine/SearchJob.h"
#include "platform/IFileDialog.h"
#include "platform/IMenuBar.h"
#include "platform/IMessageBox.h"
#include "res/amle.h"

namespace {

// The message title: string 1040, the program's name and version (it shares the About item's id).
constexpr unsigned long STR_MESSAGE_TITLE = MI_ABOUT;

// Leading blanks, an optional sign, then the digits as far as they go; 0 when there is no digit.
// The days field takes four characters, so the value cannot overflow; longer texts stop growing it.
std::int32_t parseDays(const IString& text) {
  std::size_t i = 0;
  const std::size_t n = text.length();
  while (i < n && isBlank(static_cast<unsigned char>(text.at(i)))) ++i;
  bool negative = false;
  // The sign is consumed in the same expression that tests it: " -12x" sets negative here, then
  // builds 1 and 12 below, stops at the x and yields -12.
  if (i < n && (text.at(i) == '+' || text.at(i) == '-')) negative = text.at(i++) == '-';
  long value = 0;
  for (; i < n && text.at(i) >= '0' && text.at(i) <= '9'; ++i) {
    // The largest value that passes this test, 99999999, grows to at most 999999999, which fits
    // the 32-bit result with either sign.
    if (value < 100000000L) value = value * 10 + (text.at(i) - '0');
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

}  // namespace

SearchParametersDialog::SearchParametersDialog(IString& path, IString& mask, IString& pattern, IString& days,
                                               unsigned long dialogId, IWindow* owner)
    : IDialogWindow(dialogId, nullptr, owner),
      pathField(EF_PATH, this),
      pathValue(path),
      maskField(EF_MASK, this),
      maskValue(mask),
      patternField(EF_PATTERN, this),
      patternValue(pattern),
      daysField(EF_DAYS, this),
      daysValue(days) {
  handleEventsFor(this);
  pathField.setLimit(pathFieldLimit).setText(pathValue).setFocus();
  maskField.setLimit(maskFieldLimit).setText(maskValue);
  patternField.setLimit(patternFieldLimit).setText(patternValue);
  daysField.setLimit(daysFieldLimit).setText(daysValue);
}

SearchParametersDialog::~SearchParametersDialog() = default;

bool SearchParametersDialog::onCommand(ICommandEvent& event) {
  switch (event.commandId()) {
    case DID_CANCEL_BUTTON:
      dismiss(DID_CANCEL_BUTTON);
      return true;
    case PB_BROWSE:
      browseForPath();
      return false;
    case DID_OK_BUTTON:
    case PB_START: {
      // The caller's string is overwritten before the check, so a refused path stays in it. A
      // later Cancel still changes nothing, because editSearchParameters then drops its copies. As
      // an example, " /usr/lib/ " is tested as "/usr/lib".
      pathValue = pathField.text();
      stripTrailingSeparators(stripBlanks(pathValue));
      if (validatePath(pathValue) == 0) {
        maskValue = maskField.text();
        patternValue = patternField.text();
        daysValue = daysField.text();
        // Closing with the command's own id is how the caller tells OK from Start.
        dismiss(event.commandId());
        return true;
      }
      IMessageBox box(this);
      box.setTitle(IResourceId{STR_MESSAGE_TITLE});
      box.show(IString("Invalid Path"),
               IMessageBox::okButton | IMessageBox::errorIcon | IMessageBox::applicationModal | IMessageBox::moveable);
      return false;
    }
    default:
      return false;
  }
}

// The file dialog picks files, not directories, so a placeholder name is appended and cut off
// again: "/home/src" opens as "/home/src/Search Path", and confirming that gives "/home/src/".
void SearchParametersDialog::browseForPath() {
  IString start = pathField.text();
  stripTrailingSeparators(stripTrailingBlanks(start));
  // The root stays "/": it must not become "//".
  if (!start.isEmpty() && start.at(start.length() - 1) != '/') start += '/';
  start += IString("Search Path");

  IFileDialog::Settings settings;
  settings.fileName = start;
  settings.title = "Select Search Path";
  settings.saveAs = true;  // any name is accepted: only its directory is used
  IFileDialog dialog(nullptr, this, settings);
  if (!dialog.pressedOK() || dialog.returnCode() != 0) return;

  const std::string chosen = dialog.fileName(0).str();
  const std::size_t cut = chosen.rfind('/');
  pathField.setText(cut == std::string::npos ? IString() : IString(chosen.substr(0, cut + 1)));
  pathField.setFocus();
}

void editSearchParameters(SearchWindow* window) {
  IString path = dir_text;
  IString mask = file_mask;
  IString pattern = search_text;
  IString days = IString::fromInt(daysOld);

  SearchParametersDialog dialog(path, mask, pattern, days, DLG_PARAMETERS, window);
  const unsigned long result = dialog.showModally();
  if (result == DID_CANCEL_BUTTON) return;

  // The stored path ends with a separator: "/usr/lib" becomes "/usr/lib/", while "/" stays as it
  // is.
  stripTrailingSeparators(stripTrailingBlanks(path));
  // Only the root already ends with the separator after the strip.
  if (!path.isEmpty() && path.at(path.length() - 1) != '/') path += '/';
  dir_text = path;
  file_mask = stripTrailingBlanks(mask);
  search_text = pattern;
  daysOld = parseDays(days);

  if (result != PB_START) return;
  stopRequested = 0;
  // The values above are already stored at this point, so Start with an empty mask or pattern acts
  // like OK.
  if (dir_text.isEmpty() || file_mask.isEmpty() || search_text.isEmpty()) return;
  // Menus and searchRunning are set before the thread exists; set afterwards, they could overwrite
  // what a quickly finished worker has already put back.
  takeMenusForJob(window);
  window->menuBar.enableItem(MI_STOP, true);
  searchRunning = 1;
  startSearchThread(window);
}
