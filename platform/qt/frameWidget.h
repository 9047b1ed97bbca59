// The QMainWindow behind an IFrameWindow, with what the layer keeps per frame. Private to the layer.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QStatusBar>

#include "platform/IFrameWindow.h"
#include "platform/qt/native.h"
#include "platform/resources.h"

class MenuBarWidget;

class FrameWidget : public QMainWindow {
 public:
  FrameWidget(IFrameWindow* frame, QWidget* parent, Qt::WindowFlags flags);

  IFrameWindow* frame;
  unsigned long iconId = 0;
  const AcceleratorTable* keys = nullptr;  // null: the frame has no accelerator table
  IWindow* client = nullptr;
  QPointer<MenuBarWidget> menus;  // the IMenuBar built on this frame
  QPointer<QStatusBar> infoLine;  // the IInfoArea's line

  // The information area shows string id of the program's resources, or nothing when there is none.
  void showItemInfo(unsigned long id);

 protected:
  void closeEvent(QCloseEvent* event) override;
};

// The frame of a widget: the FrameWidget itself, or the frame whose window (or menu pull-down) holds
// the widget. A dialog or other window of its own is no part of its owner's frame.
FrameWidget* frameOfWidget(QWidget* widget);

inline FrameWidget* frameWidgetOf(const IFrameWindow* frame) {
  return frame && frame->native() ? dynamic_cast<FrameWidget*>(frame->native()->widget) : nullptr;
}

// Title texts: Qt reads "[*]" in a window title as the modified mark; these keep it literal.
QString escapeWindowTitle(const QString& title);
QString unescapeWindowTitle(const QString& title);
