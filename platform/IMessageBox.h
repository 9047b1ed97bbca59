// Modal message boxes.
#pragma once

#include "platform/IException.h"
#include "platform/IString.h"

class IWindow;

struct IResourceId {
  unsigned long id;  // a string of the program's resources
};

class IMessageBox {
 public:
  enum Style : unsigned long {
    okButton = 0x1,
    okCancelButton = 0x2,
    yesNoButton = 0x4,
    enterCancelButton = 0x8,
    informationIcon = 0x100,
    warningIcon = 0x200,
    queryIcon = 0x400,
    errorIcon = 0x800,
    defButton1 = 0x1000,
    defButton2 = 0x2000,
    applicationModal = 0x10000,
    moveable = 0x20000,
  };
  enum Response { unknown = 0, enter, ok, cancel, yes, no };

  explicit IMessageBox(IWindow* owner);
  // Without a title the box shows the owner frame's title text.
  IMessageBox& setTitle(const IString& title);
  IMessageBox& setTitle(const IResourceId& title);
  Response show(const IString& text, unsigned long style);
  Response show(const IResourceId& text, unsigned long style);
  // The exception's own text, an OK button.
  Response show(const IException& exception);

 private:
  IWindow* owner_;
  IString title_;
  bool hasTitle_ = false;
};
