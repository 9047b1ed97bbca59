// Where the help window opens. Private to the layer.
#pragma once

#include <QRect>
#include <QSize>

// The frame rectangle for a window of frame size size: wholly inside available (shrunk to it when
// larger), beside owner where there is room (right, then left), else over it at its right edge, so the
// start of the owner's lines stays in view; its top level with the owner's as far as the area allows.
// No owner (an empty rectangle): centred in the area.
QRect helpWindowPlacement(const QRect& owner, const QRect& available, const QSize& size);
