// The "Search Parameters" dialog (dialog 4115): search path, file mask, search pattern and age in
// days, with Browse for the path and Start to search at once.
#pragma once

#include "platform/IDialogWindow.h"
#include "platform/IEntryField.h"
#include "platform/IHandler.h"
#include "platform/IString.h"

class SearchWindow;

// Field limits, in characters. The search takes a path of at most 507 characters and a mask of at
// most 511: the path field leaves room for the separator that is appended when the path is stored.
constexpr unsigned long pathFieldLimit = 506;
constexpr unsigned long maskFieldLimit = 511;
constexpr unsigned long patternFieldLimit = 512;
constexpr unsigned long daysFieldLimit = 4;

// One run of the dialog on the caller's four strings. The dialog ends with 1 (OK), 5632 (Start), each
// only with an accepted path, or 2 (Cancel, or closed).
class SearchParametersDialog : public IDialogWindow, public ICommandHandler {
 public:
  SearchParametersDialog(IString& path, IString& mask, IString& pattern, IString& days, unsigned long dialogId,
                         IWindow* owner);
  ~SearchParametersDialog() override;

  // True when it dismissed the dialog.
  bool onCommand(ICommandEvent& event) override;

  // Lets the user pick the directory in the file dialog and, when confirmed, puts it into pathField
  // (with its trailing separator) and gives that field the focus.
  void browseForPath();

  IEntryField pathField;
  IString& pathValue;  // in: the path shown; out: the cleaned path
  IEntryField maskField;
  IString& maskValue;  // out: the mask as typed
  IEntryField patternField;
  IString& patternValue;  // out: the pattern as typed
  IEntryField daysField;
  IString& daysValue;  // out: the days text as typed
};

// Command 1060: runs the dialog on copies of the search strings and the age, and takes the cleaned
// values over unless it was cancelled; Start also starts a search when path, mask and pattern are
// all given.
void editSearchParameters(SearchWindow* window);
