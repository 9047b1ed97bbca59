// IDialogWindow: the dialog form of a frame window, built from a dialog resource. Its controls exist
// once it is built, each holding its id; a push button sends its id as a command to the dialog's
// command handlers. A command that no handler takes is dropped: it never closes the dialog.
// Closing the dialog through the window manager (or with Esc) dismisses it with 2. Closing a dialog
// never ends the message loop.
#pragma once

#include "platform/IString.h"
#include "platform/IWindow.h"

class IDialogWindow : public IWindow {
 public:
  // parent null: the desktop. The dialog stays above its owner and is built invisible.
  // Throws IException when there is no such dialog resource.
  IDialogWindow(unsigned long dialogResourceId, IWindow* parent, IWindow* owner);
  ~IDialogWindow() override;

  // Shows the dialog, modal for its owner, and runs until it is dismissed; returns the result.
  unsigned long showModally();
  // Ends the modal run (or, before it, hides the dialog) with result.
  IDialogWindow& dismiss(unsigned long result);
  // The result of the last dismissal; 0 before any.
  unsigned long result() const;

  IString titleBarText() const;
};
