/*
 * Ties each window to its Qt widget through a small heap record and carries out visibility, focus,
 * font and colour calls on that widget. The record can outlive the widget, so its pointer goes
 * null when the widget dies. Setting, reading and resetting a colour all pick the palette role
 * through roleOf, so they agree on which one a given widget uses.
 */
#include "platform/IWindow.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPalette>
#include <algorithm>

#include "platform/qt/window.h"

NativeWindow* makeNativeWindow(QWidget* widget) {
  auto* native = new NativeWindow{widget};
  // Qt deletes a child widget with its parent; without this the record would keep a dangling
  // pointer and ~IWindow would delete the widget again.
  QObject::connect(widget, &QObject::destroyed, [native] { native->widget = nullptr; });
  return native;
}

namespace {

// A text control paints its text on Base; every other widget on Window.
QPalette::ColorRole roleOf(const QWidget* widget, IWindow::ColorArea area) {
  const bool text = qobject_cast<const QAbstractScrollArea*>(widget) != nullptr;
  if (area == IWindow::background) return text ? QPalette::Base : QPalette::Window;
  return text ? QPalette::Text : QPalette::WindowText;
}

void setColor(QWidget* widget, IWindow::ColorArea area, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(roleOf(widget, area), color);
  widget->setPalette(palette);
  // A plain child widget does not paint its Window colour unless told to fill its background; a
  // scroll area's viewport paints Base without that.
  if (area == IWindow::background && roleOf(widget, area) == QPalette::Window) widget->setAutoFillBackground(true);
}

IColor colorOf(const QWidget* widget, IWindow::ColorArea area) {
  const QColor c = widget->palette().color(roleOf(widget, area));
  return IColor(static_cast<unsigned char>(c.red()), static_cast<unsigned char>(c.green()),
                static_cast<unsigned char>(c.blue()));
}

}  // namespace

IWindow::~IWindow() {
  // Each handler lists the windows it serves, so this one is taken out before its address goes
  // stale.
  for (IHandler* handler : handlers_) {
    auto& windows = handler->windows_;
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
  }
  if (native_) {
    NativeWindow* native = native_;
    onUiThread([native] { delete native->widget; });  // its destroyed signal clears native->widget
    // The record goes last because the destroyed signal still writes to it. If the widget is
    // already gone, the delete above gets null and does nothing.
    delete native;
  }
}

IWindow& IWindow::show() {
  withWidget<QWidget>(this, [](QWidget* w) { w->show(); });
  return *this;
}

IWindow& IWindow::hide() {
  withWidget<QWidget>(this, [](QWidget* w) { w->hide(); });
  return *this;
}

bool IWindow::isVisible() const {
  return withWidget<QWidget>(this, [](QWidget* w) { return w->isVisible(); });
}

IWindow& IWindow::setFocus() {
  withWidget<QWidget>(this, [](QWidget* w) { w->setFocus(Qt::OtherFocusReason); });
  return *this;
}

bool IWindow::hasFocus() const {
  return withWidget<QWidget>(this, [](QWidget* w) { return w->hasFocus(); });
}

IWindow& IWindow::setFont(const IFont& font) {
  const QString family = QString::fromUtf8(font.name().c_str());
  const int points = static_cast<int>(font.pointSize());
  // A size of 0 becomes -1, which leaves the size to Qt's default.
  withWidget<QWidget>(this, [&](QWidget* w) { w->setFont(QFont(family, points > 0 ? points : -1)); });
  return *this;
}

IWindow& IWindow::setForegroundColor(const IColor& color) {
  const QColor c(color.redMix(), color.greenMix(), color.blueMix());
  withWidget<QWidget>(this, [&](QWidget* w) { setColor(w, foreground, c); });
  return *this;
}

IWindow& IWindow::setBackgroundColor(const IColor& color) {
  const QColor c(color.redMix(), color.greenMix(), color.blueMix());
  withWidget<QWidget>(this, [&](QWidget* w) { setColor(w, background, c); });
  return *this;
}

IColor IWindow::foregroundColor() const {
  // Black is the answer when there is no widget to ask.
  IColor color(0, 0, 0);
  onUiThread([&] {
    if (const QWidget* w = widgetOf(this)) color = colorOf(w, foreground);
  });
  return color;
}

IColor IWindow::backgroundColor() const {
  IColor color(255, 255, 255);
  onUiThread([&] {
    if (const QWidget* w = widgetOf(this)) color = colorOf(w, background);
  });
  return color;
}

IWindow& IWindow::resetColor(ColorArea area) {
  // QApplication::palette(w) gives the default for the widget's class, so colours set on this
  // widget earlier do not affect it.
  withWidget<QWidget>(this, [&](QWidget* w) { setColor(w, area, QApplication::palette(w).color(roleOf(w, area))); });
  return *this;
}
