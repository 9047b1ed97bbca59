#include "platform/IFrameWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <map>
#include <mutex>

#include "platform/IResourceLibrary.h"
#include "platform/qt/acceleratorKeys.h"
#include "platform/qt/display/byteText.h"
#include "platform/qt/frameWidget.h"
#include "platform/qt/window.h"

// Positions and sizes are the frame's own area without the window manager's decoration, in both
// directions, so a position or size read back and set again never drifts by the decoration's size.

namespace {

// Desktop coordinates have their origin at the lower-left corner of the primary screen, y upwards.
QRect screenGeometry() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a screen the conversions still work, on an assumed area of 1024 by 768.
  return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

// On a screen 1080 high that starts at y 0, a top edge 900 above the lower screen edge gives Qt's
// y 1080 - 900 = 180.
int qtTop(long lowerLeftTop) {
  const QRect screen = screenGeometry();
  return screen.y() + screen.height() - static_cast<int>(lowerLeftTop);
}

// The way back, for the lower edge: a rectangle at y 180 and 300 high ends at 480, which is 1080 -
// 480 = 600 above the lower screen edge. QRect::bottom() would be one pixel short, hence y plus
// height.
long lowerLeftBottom(const QRect& qtRect) {
  const QRect screen = screenGeometry();
  return screen.y() + screen.height() - (qtRect.y() + qtRect.height());
}

QRect qtRect(const IRectangle& r) {
  return QRect(screenGeometry().x() + static_cast<int>(r.left), qtTop(r.top), static_cast<int>(r.right - r.left),
               static_cast<int>(r.top - r.bottom));
}

// The cache has no lock, so this may run only on the user interface thread, as applyIcon does.
// Entries are never erased and map nodes do not move, so the returned pointer stays valid. An id
// without a resource is not cached and gives null.
const QIcon* iconResource(unsigned long id) {
  static std::map<unsigned long, QIcon> icons;  // the activity indicator swaps icons often
  auto it = icons.find(id);
  if (it == icons.end()) {
    const IconResource* icon = applicationResources().icon(id);
    if (!icon) return nullptr;
    it = icons.emplace(id, QIcon(QPixmap(icon->xpm))).first;
  }
  return &it->second;
}

// A worker's icon change is posted, not waited for; one still pending is replaced by the next. Each
// frame's last icon asked for, by either thread, and whether a change of it is still pending: a
// worker asking again for that icon posts nothing (the activity indicator asks for the icon shown
// far more often than it changes it).
struct IconRequest {
  unsigned long id;
  bool pending;
};
std::mutex pendingIconsMutex;
std::map<const IFrameWindow*, IconRequest> iconRequests;

void applyIcon(const IFrameWindow* frame, unsigned long iconResourceId) {
  FrameWidget* w = frameWidgetOf(frame);
  if (!w || w->iconId == iconResourceId) return;
  // An unknown icon changes neither the picture nor iconId, so the two stay in step.
  if (const QIcon* icon = iconResource(iconResourceId)) {
    w->setWindowIcon(*icon);
    w->iconId = iconResourceId;
  }
}

}  // namespace

FrameWidget::FrameWidget(IFrameWindow* owner, QWidget* parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags), frame(owner) {
  setProperty("veldsparFrame", QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(owner)));
}

void FrameWidget::showItemInfo(unsigned long id) {
  if (!infoLine) return;
  const IResourceLibrary& resources = applicationResources();
  // Id 0 and an id without a string both clear the line, so the previous item's text does not
  // linger.
  infoLine->showMessage(id != 0 && resources.hasString(id) ? textFromBytes(resources.loadString(id)) : QString());
}

void FrameWidget::closeEvent(QCloseEvent* event) {
  QMainWindow::closeEvent(event);
  // A modal frame does not quit: its close must leave the application's loop running.
  if (event->isAccepted() && !isModal()) QCoreApplication::quit();  // the frame's close ends the loop
}

// Climbs the parents to the nearest frame. A menu is a window of its own but belongs to the frame
// it opened from, so the climb goes on through it; any other window that is no frame ends the
// search with null.
FrameWidget* frameOfWidget(QWidget* widget) {
  for (QWidget* w = widget; w; w = w->parentWidget()) {
    if (auto* frame = dynamic_cast<FrameWidget*>(w)) return frame;
    if (w->isWindow() && !qobject_cast<QMenu*>(w)) return nullptr;
  }
  return nullptr;
}

// Qt takes "[*]" in a title as the place of its modified marker and hides it; doubled, it is shown
// as plain text. Titles set this way must be read back through unescapeWindowTitle.
QString escapeWindowTitle(const QString& title) {
  QString escaped = title;
  return escaped.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
}

QString unescapeWindowTitle(const QString& title) {
  QString plain = title;
  return plain.replace(QStringLiteral("[*][*]"), QStringLiteral("[*]"));
}

IFrameWindow::IFrameWindow(unsigned long resourceId, IWindow* parent, IWindow* owner, const IRectangle& rect,
                           unsigned long style)
    : IWindow(resourceId) {
  onUiThread([&] {
    ensureQtApplication();
    Qt::WindowFlags flags = Qt::Window;
    // Without defaultStyle Qt's usual window hints are switched off and only the title bar is
    // asked for.
    if (!(style & defaultStyle)) flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    // A frame stays above the window that owns it.
    auto* w = new FrameWidget(this, widgetOf(parent ? parent : owner), flags);
    // Must come before setIcon below, which reaches the widget through this wrapper.
    setNative(makeNativeWindow(w));
    if (!rect.isEmpty()) w->setGeometry(qtRect(rect));
    // One resource id names the frame, its icon and its accelerator table.
    if (style & minimizedIcon) setIcon(resourceId);
    if (style & accelerator) {
      w->keys = applicationResources().acceleratorTable(resourceId);
      installAcceleratorKeys();
    }
  });
}

IFrameWindow::~IFrameWindow() {
  std::lock_guard<std::mutex> lock(pendingIconsMutex);
  iconRequests.erase(this);
}

IRectangle IFrameWindow::nextShellRect() {
  static int count = 0;  // each new frame a step further down and right, back to the first after eight
  return onUiThreadResult([] {
    ensureQtApplication();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : screenGeometry();
    // The first frame gets step 0, the second 24, the eighth 168 and the ninth 0 again. The count
    // changes only inside this call on the user interface thread, so it needs no lock.
    const int step = (count++ % 8) * 24;
    const QRect r(area.x() + area.width() / 10 + step, area.y() + area.height() / 10 + step, area.width() * 6 / 10,
                  area.height() * 6 / 10);
    const long left = r.x() - screenGeometry().x();
    const long bottom = lowerLeftBottom(r);
    return IRectangle{left, bottom, left + r.width(), bottom + r.height()};
  });
}

IRectangle IFrameWindow::desktopWorkArea() {
  return onUiThreadResult([] {
    ensureQtApplication();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : screenGeometry();
    const long left = area.x() - screenGeometry().x();
    const long bottom = lowerLeftBottom(area);
    return IRectangle{left, bottom, left + area.width(), bottom + area.height()};
  });
}

IFrameWindow& IFrameWindow::setClient(IWindow* client) {
  withWidget<FrameWidget>(this, [client](FrameWidget* w) {
    // setCentralWidget would delete the widget it replaces, so a different one is taken out first.
    // Setting the same client again skips this and does not hide it; a null client leaves the
    // frame empty.
    if (w->centralWidget() && w->centralWidget() != widgetOf(client)) {
      w->takeCentralWidget()->hide();  // it stays its IWindow's to delete
    }
    w->client = client;
    if (QWidget* c = widgetOf(client)) w->setCentralWidget(c);
  });
  return *this;
}

IWindow* IFrameWindow::client() const {
  return withWidget<FrameWidget>(this, [](FrameWidget* w) { return w->client; });
}

IFrameWindow& IFrameWindow::setIcon(unsigned long iconResourceId) {
  if (onUserInterfaceThread()) {
    {
      std::lock_guard<std::mutex> lock(pendingIconsMutex);
      iconRequests[this] = IconRequest{iconResourceId, false};  // this change comes after the pending one
    }
    applyIcon(this, iconResourceId);
    return *this;
  }
  {
    std::lock_guard<std::mutex> lock(pendingIconsMutex);
    const auto known = iconRequests.find(this);
    if (known != iconRequests.end() && known->second.id == iconResourceId) return *this;
    IconRequest& request = iconRequests[this];
    const bool posted = request.pending;
    request = IconRequest{iconResourceId, true};
    if (posted) return *this;
  }
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [this] {
        unsigned long id;
        {
          std::lock_guard<std::mutex> lock(pendingIconsMutex);
          const auto it = iconRequests.find(this);
          if (it == iconRequests.end() || !it->second.pending) return;  // the frame is gone, or set since here
          id = it->second.id;
          it->second.pending = false;
        }
        applyIcon(this, id);
      },
      Qt::QueuedConnection);
  return *this;
}

unsigned long IFrameWindow::iconId() const {
  {
    std::lock_guard<std::mutex> lock(pendingIconsMutex);
    const auto it = iconRequests.find(this);
    if (it != iconRequests.end() && it->second.pending) return it->second.id;
  }
  return withWidget<FrameWidget>(this, [](FrameWidget* w) { return w->iconId; });
}

IPoint IFrameWindow::position() const {
  return withWidget<FrameWidget>(this, [](FrameWidget* w) {
    const QRect g = w->geometry();
    return IPoint{g.x() - screenGeometry().x(), lowerLeftBottom(g)};
  });
}

ISize IFrameWindow::size() const {
  return withWidget<FrameWidget>(this, [](FrameWidget* w) {
    return ISize{w->geometry().width(), w->geometry().height()};
  });
}

IFrameWindow& IFrameWindow::moveTo(const IPoint& point) {
  withWidget<FrameWidget>(this, [&point](FrameWidget* w) {
    // point is the lower-left corner, while Qt places by the upper one, so the height is taken
    // off. On a 1080-high screen, y 600 and height 300 give 480 - 300 = 180.
    const QRect g = w->geometry();
    w->setGeometry(
        QRect(screenGeometry().x() + static_cast<int>(point.x), qtTop(point.y) - g.height(), g.width(), g.height()));
  });
  return *this;
}

IFrameWindow& IFrameWindow::sizeTo(const ISize& size) {
  // The lower-left corner stays where it is, as the origin of the frame.
  withWidget<FrameWidget>(this, [&size](FrameWidget* w) {
    // Qt's y must move to keep the lower edge: a frame at y 180 and 300 high ends at 480, so at
    // height 400 it starts at 80.
    const QRect g = w->geometry();
    const int height = static_cast<int>(size.height);
    w->setGeometry(QRect(g.x(), g.y() + g.height() - height, static_cast<int>(size.width), height));
  });
  return *this;
}

IString IFrameWindow::titleBarText() const {
  return withWidget<FrameWidget>(this,
                                 [](FrameWidget* w) { return bytesFromText(unescapeWindowTitle(w->windowTitle())); });
}

// Goes through closeEvent, so an accepted close of a frame that is not modal also ends the
// application's loop.
void IFrameWindow::close() {
  withWidget<FrameWidget>(this, [](FrameWidget* w) { w->close(); });
}
