// IFileDialog: the platform's file dialog (Qt's widgets-based one, so tests can drive it). Shown
// modally while it is constructed.
#pragma once

#include "platform/IString.h"

class IWindow;

class IFileDialog {
 public:
  struct Settings {
    IString fileName;   // initial file name: a path, a bare name, or a pattern such as "*.VSK"
    IString title;      // empty: the platform's own title
    bool saveAs = false;  // false: open an existing file; true: save as, any name is accepted
  };

  // parent null: the desktop.
  IFileDialog(IWindow* parent, IWindow* owner, const Settings& settings);

  bool pressedOK() const { return ok_; }
  // 0 when the dialog ran without error.
  int returnCode() const { return rc_; }
  // The selected fully qualified file name (number 0).
  IString fileName(unsigned number = 0) const;

 private:
  bool ok_ = false;
  int rc_ = 0;
  IString name_;
};
