#include "platform/qt/displayFont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>

#include "platform/qt/uithread.h"

QFont defaultDisplayFont() {
  ensureQtApplication();
  // Whole points, as IFont and the profile keep them, so what is saved is what is shown.
  const QFontInfo fixed(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  return QFont(fixed.family(), fixed.pointSize() > 0 ? fixed.pointSize() : -1);
}

qreal tabStopDistance(const QFont& font) { return 8 * QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')); }
