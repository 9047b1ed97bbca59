// How the display lays out tabs: where text after a tab begins, against 8 character widths of the
// font the display shows.
#pragma once

#include <QFontMetricsF>

#include "platform/IMultiLineEdit.h"
#include "platform/qt/native.h"
#include "platform/qt/display/textView.h"

inline TextView* editOf(IMultiLineEdit& display) { return static_cast<TextView*>(display.native()->widget); }

// The distance from a line's start to the text after a leading tab. Replaces the display's text.
inline double shownTabWidth(IMultiLineEdit& display) {
  const bool wrapped = display.isWordWrap();
  display.disableWordWrap();  // a wide tab must not push the text onto the next row
  display.removeAll();
  display.addAsLast("\tx");
  display.setCursorPosition(0);
  const double lineStart = editOf(display)->cursorRect().left();
  display.setCursorPosition(1);
  const double afterTab = editOf(display)->cursorRect().left();
  display.removeAll();
  display.enableWordWrap(wrapped);
  return afterTab - lineStart;
}

// Whether every character of a report line takes the same width in font: what makes columns line up.
// (QFontInfo::fixedPitch is no test of it: it says false for some fixed-width faces.)
inline bool hasEvenAdvances(const QFont& font) {
  const QFontMetricsF metrics(font);
  const qreal width = metrics.horizontalAdvance(QLatin1Char(' '));
  for (const char c : {'i', 'W', 'm', '0', '.', '|', '/'}) {
    if (qAbs(metrics.horizontalAdvance(QLatin1Char(c)) - width) > 0.01) return false;
  }
  return width > 0;
}

inline double eightCharacterWidths(IMultiLineEdit& display) {
  return 8 * QFontMetricsF(editOf(display)->font()).horizontalAdvance(QLatin1Char(' '));
}
