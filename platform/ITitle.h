// ITitle: a frame's title as object text and view text; the bar shows "object - view", or the object
// text alone while the view text is empty.
#pragma once

#include "platform/IString.h"

class IFrameWindow;

class ITitle {
 public:
  ITitle(IFrameWindow* frame, const IString& objectText = IString(), const IString& viewText = IString());
  ITitle& setObjectText(const IString& text);
  ITitle& setViewText(const IString& text);
  IString objectText() const;
  IString viewText() const;

 private:
  void apply();
  IFrameWindow* frame_;
  IString object_;
  IString view_;
};

// View text from a string of the program's resources.
void setTitleViewText(ITitle& title, unsigned long stringId);
