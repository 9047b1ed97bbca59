// The QDialog behind an IDialogWindow. Private to the layer.
//
// Its controls are built from the dialog resource, each with property "veldsparId"; the dialog itself
// holds the resource id there too.
#pragma once

#include <QDialog>

#include "platform/IDialogWindow.h"
#include "platform/qt/native.h"

class DialogWidget : public QDialog {
 public:
  DialogWidget(IDialogWindow* dialog, QWidget* parent);

  IDialogWindow* dialog;
  unsigned long result = 0;

  void dismissWith(unsigned long code);

  // Esc, the window manager's close and any other rejection end the dialog with 2.
  void reject() override { dismissWith(2); }
};

inline DialogWidget* dialogWidgetOf(const IWindow* window) {
  return window && window->native() ? dynamic_cast<DialogWidget*>(window->native()->widget) : nullptr;
}
