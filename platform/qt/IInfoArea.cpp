#include "platform/IInfoArea.h"

#include <QStatusBar>

#include "platform/qt/display/byteText.h"
#include "platform/qt/frameWidget.h"
#include "platform/qt/uithread.h"

// The frame keeps the line: the menu bar's highlight reaches it through the frame, whichever of the
// two was built first.

IInfoArea::IInfoArea(IFrameWindow* frame) : frame_(frame) {
  onUiThread([this] {
    FrameWidget* w = frameWidgetOf(frame_);
    if (!w) return;
    auto* line = new QStatusBar(w);
    line->setSizeGripEnabled(true);
    w->setStatusBar(line);
    w->infoLine = line;
  });
}

IInfoArea::~IInfoArea() {
  onUiThread([this] {
    FrameWidget* w = frameWidgetOf(frame_);
    if (!w || !w->infoLine) return;
    w->setStatusBar(nullptr);  // deletes the line
    w->infoLine = nullptr;
  });
}

IString IInfoArea::text() const {
  return onUiThreadResult([this] {
    FrameWidget* w = frameWidgetOf(frame_);
    return w && w->infoLine ? bytesFromText(w->infoLine->currentMessage()) : IString();
  });
}
