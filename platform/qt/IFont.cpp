#include "platform/IFont.h"

#include <QFontInfo>
#include <QGuiApplication>

#include "platform/qt/byteText.h"
#include "platform/qt/window.h"

namespace {

unsigned long pointsOf(const QFont& font) {
  int points = font.pointSize();
  if (points <= 0) points = QFontInfo(font).pointSize();  // a font given in pixels
  return points > 0 ? static_cast<unsigned long>(points) : 0;
}

QFont applicationFont() {
  ensureQtApplication();
  return QGuiApplication::font();
}

}  // namespace

IFont::IFont(const IWindow* window) {
  onUiThread([&] {
    const QWidget* w = widgetOf(window);
    const QFont font = w ? w->font() : applicationFont();
    face_ = bytesFromText(font.family());
    size_ = pointsOf(font);
  });
}

IString IFont::name() const { return face_.isEmpty() ? bytesFromText(applicationFont().family()) : face_; }

unsigned long IFont::pointSize() const { return size_ != 0 ? size_ : pointsOf(applicationFont()); }
