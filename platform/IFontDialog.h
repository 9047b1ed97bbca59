// IFontDialog: the platform's font dialog (Qt's widgets-based one, so tests can drive it). Shown
// modally while it is constructed.
#pragma once

#include "platform/IFont.h"
#include "platform/IString.h"

class IWindow;

class IFontDialog {
 public:
  struct Settings {
    explicit Settings(IFont* startAndResult) : font(startAndResult) {}
    IFont* font;    // selected when the dialog opens; receives the choice on OK
    IString title;  // empty: the platform's own title
  };

  // parent null: the desktop. settings.font is written only when OK is pressed.
  IFontDialog(IWindow* parent, IWindow* owner, Settings& settings);

  bool pressedOK() const { return ok_; }

 private:
  bool ok_ = false;
};
