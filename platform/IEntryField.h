// IEntryField: a single-line entry field of a dialog, wrapping the control that the dialog's template
// created. The wrapper leaves the control to its dialog: destroying one removes nothing.
#pragma once

#include "platform/IString.h"
#include "platform/IWindow.h"

class IEntryField : public IWindow {
 public:
  // The control id of dialog; an id the dialog has no entry field for gives a wrapper whose
  // operations do nothing.
  IEntryField(unsigned long id, IWindow* dialog);
  ~IEntryField() override;

  IString text() const;
  // A text longer than the limit is cut to it.
  IEntryField& setText(const IString& text);
  // The most characters (bytes of the platform string) the field takes; a longer text is cut.
  IEntryField& setLimit(unsigned long limit);

 private:
  struct Link;  // keeps the wrapper told when the control goes
  Link* link_ = nullptr;
};
