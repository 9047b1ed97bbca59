// How the display lays out tabs: where text after a tab begins, against 8 character widths of the
// font the display shows.
#pragma once

#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QTextCursor>

#include "platform/IMultiLineEdit.h"
#include "platform/qt/native.h"

inline QPlainTextEdit* editOf(IMultiLineEdit& display) {
  return static_cast<QPlainTextEdit*>(display.native()->widget);
}

// The distance from a line's start to the text after a leading tab. Replaces the display's text.
inline double shownTabWidth(IMultiLineEdit& display) {
  const bool wrapped = display.isWordWrap();
  display.disableWordWrap();  // a wide tab must not push the text onto the next row
  display.removeAll();
  display.addAsLast("\tx");
  QPlainTextEdit* edit = editOf(display);
  QTextCursor cursor(edit->document());
  const double lineStart = edit->cursorRect(cursor).left();
  cursor.setPosition(1);
  const double afterTab = edit->cursorRect(cursor).left();
  display.removeAll();
  display.enableWordWrap(wrapped);
  return afterTab - lineStart;
}

inline double eightCharacterWidths(IMultiLineEdit& display) {
  return 8 * QFontMetricsF(editOf(display)->font()).horizontalAdvance(QLatin1Char(' '));
}
