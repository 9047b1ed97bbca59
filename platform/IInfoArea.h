// IInfoArea: the frame's status line. While menu item N is highlighted it shows string N of the
// program's resources, where there is one.
#pragma once

#include "platform/IString.h"

class IFrameWindow;

class IInfoArea {
 public:
  explicit IInfoArea(IFrameWindow* frame);
  ~IInfoArea();
  IString text() const;

 private:
  IFrameWindow* frame_;
};
