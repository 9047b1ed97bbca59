/*
 * Reads a family name and point size from a window's widget, or from the default display font when
 * there is no widget.
 */
#include "platform/IFont.h"

#include <QFontInfo>

#include "platform/qt/display/byteText.h"
#include "platform/qt/displayFont.h"
#include "platform/qt/window.h"

namespace {

unsigned long pointsOf(const QFont& font) {
  int points = font.pointSize();
  if (points <= 0) points = QFontInfo(font).pointSize();  // a font given in pixels
  return points > 0 ? static_cast<unsigned long>(points) : 0;
}

}  // namespace

IFont::IFont(const IWindow* window) {
  onUiThread([&] {
    const QWidget* w = widgetOf(window);
    const QFont font = w ? w->font() : defaultDisplayFont();
    face_ = bytesFromText(font.family());
    size_ = pointsOf(font);
  });
}

// An empty face, like a size of 0, means unset, and the default is looked up at each call.
IString IFont::name() const { return face_.isEmpty() ? bytesFromText(defaultDisplayFont().family()) : face_; }

unsigned long IFont::pointSize() const { return size_ != 0 ? size_ : pointsOf(defaultDisplayFont()); }
