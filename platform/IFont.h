// Fonts as a face name and a point size.
#pragma once

#include "platform/IString.h"

class IWindow;

class IFont {
 public:
  // The platform's default font: the desktop's fixed-width font, which a new display shows. Resolved
  // when asked, so it may be made before the window system starts.
  IFont() = default;
  IFont(const IString& faceName, unsigned long pointSize) : face_(faceName), size_(pointSize) {}
  // The font the window shows now.
  explicit IFont(const IWindow* window);

  IString name() const;
  unsigned long pointSize() const;
  friend bool operator==(const IFont& a, const IFont& b) {
    return a.name() == b.name() && a.pointSize() == b.pointSize();
  }

 private:
  IString face_;          // empty: the default font
  unsigned long size_ = 0;
};
