/*
 * Works out the help window's rectangle by limiting its size to the available area, then trying
 * right, left and overlap in turn.
 */
#include "platform/qt/helpPlacement.h"

#include <algorithm>

namespace {

// start moved as little as needed for length to fit between low and low + room.
int clampInto(int start, int length, int low, int room) { return std::clamp(start, low, low + room - length); }

}  // namespace

QRect helpWindowPlacement(const QRect& owner, const QRect& available, const QSize& size) {
  // Must come first: clampInto needs a length no greater than the room, or std::clamp would get
  // its bounds in the wrong order.
  const QSize fitted = size.boundedTo(available.size());
  const int w = fitted.width();
  const int h = fitted.height();
  if (owner.isEmpty()) {
    return QRect(QPoint(available.left() + (available.width() - w) / 2, available.top() + (available.height() - h) / 2),
                 fitted);
  }
  int left;
  // right() is the last column inside: an owner ending at 799 and w 620 give columns 800 to 1419.
  if (owner.right() + w <= available.right()) {
    left = owner.right() + 1;
  } else if (owner.left() - w >= available.left()) {
    left = owner.left() - w;
  } else {
    left = clampInto(owner.right() + 1 - w, w, available.left(), available.width());
  }
  const int top = clampInto(owner.top(), h, available.top(), available.height());
  return QRect(QPoint(left, top), fitted);
}
