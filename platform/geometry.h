// Points, sizes and rectangles in the platform's convention: desktop coordinates with the origin at the
// lower-left corner of the screen and y upwards. The layer converts to and from the window system's.
#pragma once

struct IPoint {
  long x = 0;
  long y = 0;
};

struct ISize {
  long width = 0;
  long height = 0;
};

struct IRectangle {
  long left = 0;
  long bottom = 0;
  long right = 0;
  long top = 0;
  IPoint minXMinY() const { return {left, bottom}; }
  ISize size() const { return {right - left, top - bottom}; }
  bool isEmpty() const { return right <= left || top <= bottom; }
};
