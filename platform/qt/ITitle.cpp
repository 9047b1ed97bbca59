/*
 * Keeps a frame's title as an object text and a view text and rebuilds the title bar through apply
 * whenever either one is set.
 */
#include "platform/ITitle.h"

#include "platform/IResourceLibrary.h"
#include "platform/qt/display/byteText.h"
#include "platform/qt/frameWidget.h"
#include "platform/qt/uithread.h"

// The texts are kept and shown on the user-interface thread, so a worker may set them too.

ITitle::ITitle(IFrameWindow* frame, const IString& objectText, const IString& viewText)
    : frame_(frame), object_(objectText), view_(viewText) {
  onUiThread([this] { apply(); });
}

ITitle& ITitle::setObjectText(const IString& text) {
  onUiThread([&] {
    object_ = text;
    apply();
  });
  return *this;
}

ITitle& ITitle::setViewText(const IString& text) {
  onUiThread([&] {
    view_ = text;
    apply();
  });
  return *this;
}

IString ITitle::objectText() const {
  return onUiThreadResult([this] { return object_; });
}

IString ITitle::viewText() const {
  return onUiThreadResult([this] { return view_; });
}

void ITitle::apply() {
  // "Editor" and "a.txt" show as "Editor - a.txt"; with an empty view text the separator goes too.
  const IString shown = view_.isEmpty() ? object_ : object_ + " - " + view_;
  // While the frame has no widget nothing is shown, but the texts are kept for the next apply.
  // Escaping matters because Qt treats "[*]" in a window title as a placeholder.
  if (FrameWidget* w = frameWidgetOf(frame_)) w->setWindowTitle(escapeWindowTitle(textFromBytes(shown)));
}

void setTitleViewText(ITitle& title, unsigned long stringId) {
  title.setViewText(applicationResources().loadString(stringId));
}
