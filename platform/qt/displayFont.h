// The display's font rules, kept apart so that any display widget follows them. Private to the layer.
#pragma once

#include <QFont>

// The font the display shows until told otherwise, and the one IFont() stands for: the desktop's
// fixed-width font at its size, so a report's columns line up. Named by the face it resolves to, so
// the font dialog and the profile see a real face rather than an alias.
QFont defaultDisplayFont();

// Tab stops stand every 8 character widths of font (the width of a blank, so that a tab and eight
// blanks end in the same place).
qreal tabStopDistance(const QFont& font);
