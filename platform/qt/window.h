// The Qt widget behind an IWindow. Private to the layer.
#pragma once

#include <QWidget>

#include "platform/IWindow.h"
#include "platform/qt/native.h"
#include "platform/qt/uithread.h"

// A NativeWindow for widget. When Qt destroys the widget (with its parent, say), the NativeWindow
// forgets it, so the IWindow's operations turn into no-ops instead of touching a dead widget.
NativeWindow* makeNativeWindow(QWidget* widget);

// The window's widget, null when there is none (any more).
inline QWidget* widgetOf(const IWindow* window) {
  return window && window->native() ? window->native()->widget : nullptr;
}
template <class W>
W* widgetAs(const IWindow* window) {
  return static_cast<W*>(widgetOf(window));
}

// Runs op(widget) on the user-interface thread when the window has a widget of type W; otherwise
// returns the result type's default.
template <class W, class F>
auto withWidget(const IWindow* window, F&& op) -> decltype(op(static_cast<W*>(nullptr))) {
  return onUiThreadResult([&]() -> decltype(op(static_cast<W*>(nullptr))) {
    W* widget = widgetAs<W>(window);
    if (!widget) {
      if constexpr (std::is_void_v<decltype(op(widget))>) {
        return;
      } else {
        return {};
      }
    }
    return op(widget);
  });
}
