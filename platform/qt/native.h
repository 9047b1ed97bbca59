// What an IWindow is in Qt terms. Private to the layer.
//
// Conventions every part of the layer keeps:
// - A QAction of a menu built from a menu resource holds its item id in data() (qulonglong), and its
//   kind in property "veldsparKind" (int, MenuItemKind).
// - A control of a dialog, and the display, hold their window id in property "veldsparId" (qulonglong).
// - A top-level frame's widget holds its IFrameWindow* in property "veldsparFrame" (quintptr).
#pragma once

class QWidget;

struct NativeWindow {
  QWidget* widget = nullptr;
};
