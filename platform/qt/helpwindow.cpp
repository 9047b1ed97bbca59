// IHelpWindow and IHelpHandler: the help manager of this platform. Panels come from the help file
// (platform/helpfile.h) and are shown in one top-level window with a text browser; the help tables
// of the program's resources tell which panel belongs to which menu item or dialog control.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/IException.h"
#include "platform/IFrameWindow.h"
#include "platform/IHelpWindow.h"
#include "platform/IResourceLibrary.h"
#include "platform/helpfile.h"
#include "platform/qt/dialogWidget.h"
#include "platform/qt/frameWidget.h"
#include "platform/qt/helpHtml.h"
#include "platform/qt/menuBarWidget.h"
#include "platform/qt/uithread.h"
#include "platform/qt/window.h"

namespace fs = std::filesystem;

struct IHelpWindow::Impl {
  unsigned long helpTableId = 0;
  IFrameWindow* frame = nullptr;
  HelpDocument document;
  bool hasLibrary = false;
  IString title;
  QPointer<QWidget> window;
  QPointer<QTextBrowser> browser;
  unsigned long currentPanel = 0;

  void ensureWindow(IHelpWindow* owner);
  void present(const QString& html);
  unsigned long subtableFor(unsigned long windowId) const;
  unsigned long extendedPanelFor(unsigned long windowId) const;
  bool showItemOf(IHelpWindow* owner, unsigned long windowId, unsigned long itemId);
};

namespace {

// Every help window, for helpWindowFor. Touched on the user-interface thread only.
std::vector<IHelpWindow*>& registry() {
  static std::vector<IHelpWindow*> windows;
  return windows;
}

IFrameWindow* frameOf(QWidget* w) {
  FrameWidget* frame = frameOfWidget(w);
  return frame ? frame->frame : nullptr;
}

// The frame that owns frame's window (a dialog's owner), null for none.
IFrameWindow* ownerOf(const IFrameWindow* frame) {
  QWidget* w = widgetOf(frame);
  return w ? frameOf(w->parentWidget()) : nullptr;
}

bool hasHelpHandler(const IWindow* window) {
  for (IHandler* h : window->handlers()) {
    if (dynamic_cast<IHelpHandler*>(h)) return true;
  }
  return false;
}

// The frame that F1 and the help commands act for: the one whose pull-down is open, else the
// active window's.
IFrameWindow* activeFrame() {
  for (QWidget* w : {QApplication::activePopupWidget(), QApplication::activeWindow(), QApplication::focusWidget()}) {
    if (IFrameWindow* f = frameOf(w)) return f;
  }
  return nullptr;
}

// The dialog that F1 and general help act for when no frame is active: the active window's.
DialogWidget* activeDialog() {
  for (QWidget* w : {QApplication::activeWindow(), QApplication::focusWidget()}) {
    if (auto* dialog = w ? dynamic_cast<DialogWidget*>(w->window()) : nullptr) return dialog;
  }
  return nullptr;
}

// The id of the window that general help explains: the active frame's or dialog's; 0 for neither.
unsigned long activeWindowId() {
  if (IFrameWindow* frame = activeFrame()) return frame->id();
  DialogWidget* dialog = activeDialog();
  return dialog ? dialog->dialog->id() : 0;
}

// Where the regular file named name is: the current directory, the directories of $HELP, then beside
// the executable. A name with a "/" is taken as it stands. Empty when it is nowhere.
std::string locateHelpFile(const std::string& name) {
  std::error_code ec;
  // Only a regular file counts: a fifo would block the read, a directory would hide the real file.
  if (name.find('/') != std::string::npos) return fs::is_regular_file(name, ec) ? name : std::string();
  std::vector<fs::path> dirs{fs::current_path(ec)};
  if (const char* help = std::getenv("HELP")) {
    std::stringstream list(help);
    std::string dir;
    while (std::getline(list, dir, ':')) {
      if (!dir.empty()) dirs.emplace_back(dir);
    }
  }
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) dirs.push_back(exe.parent_path());
  for (const fs::path& dir : dirs) {
    fs::path candidate = dir / name;
    if (fs::is_regular_file(candidate, ec)) return candidate.string();
  }
  return std::string();
}

std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// F1 for every frame that has a help handler attached: a highlighted menu item shows its panel, else
// a focused dialog control, else the extended help of the active window.
class HelpKeyFilter : public QObject {
 public:
  using QObject::QObject;

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
    if (!watched->isWidgetType()) return false;
    return showContextHelp();
  }

 private:
  // The highlighted menu item; in a pull-down that is open with nothing in it highlighted, its own entry.
  static unsigned long menuItem() {
    if (unsigned long id = highlightedMenuItem()) return id;
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu ? static_cast<unsigned long>(menu->menuAction()->data().toULongLong()) : 0;
  }

  static unsigned long focusedControl() {
    for (QWidget* w = QApplication::focusWidget(); w && !w->isWindow(); w = w->parentWidget()) {
      QVariant v = w->property("veldsparId");
      if (v.isValid()) return static_cast<unsigned long>(v.toULongLong());
    }
    return 0;
  }

  static bool showContextHelp() {
    IFrameWindow* frame = activeFrame();
    const IWindow* window = frame;
    // A dialog has no help window of its own: its owner frame's explains its controls.
    DialogWidget* dialog = frame ? nullptr : activeDialog();
    if (dialog) {
      window = dialog->dialog;
      frame = frameOf(dialog->parentWidget());
    }
    IHelpWindow* help = IHelpWindow::helpWindowFor(frame);
    if (!frame || !help || !help->hasLibrary()) return false;
    // Only a window that has a help handler attached, or whose owner has, takes F1.
    bool attached = dialog && hasHelpHandler(dialog->dialog);
    for (IFrameWindow* f = frame; f && !attached; f = ownerOf(f)) attached = hasHelpHandler(f);
    if (!attached) return false;
    unsigned long item = dialog ? 0 : menuItem();
    if (!item && !QApplication::activePopupWidget()) item = focusedControl();
    if (item && help->showHelpForItem(item, window->id())) return true;
    help->showGeneralHelp();
    return true;
  }
};

void installHelpKeys() {
  static HelpKeyFilter* filter = nullptr;
  if (filter) return;
  ensureQtApplication();
  filter = new HelpKeyFilter(qApp);
  qApp->installEventFilter(filter);
}

}  // namespace

void IHelpWindow::Impl::ensureWindow(IHelpWindow* owner) {
  if (window) return;
  // Parented to the frame so it stays with it, but a window of its own.
  window = new QWidget(widgetOf(frame), Qt::Window);
  window->setObjectName(QStringLiteral("veldsparHelpWindow"));
  window->resize(620, 460);
  auto* layout = new QVBoxLayout(window);
  layout->setContentsMargins(0, 0, 0, 0);
  browser = new QTextBrowser(window);
  browser->setObjectName(QStringLiteral("veldsparHelpBrowser"));
  browser->setOpenLinks(false);
  layout->addWidget(browser);
  QObject::connect(browser, &QTextBrowser::anchorClicked, window, [owner](const QUrl& url) {
    if (unsigned long target = helpLinkTarget(url.toString())) owner->showPanel(target);
  });
}

void IHelpWindow::Impl::present(const QString& html) {
  QString caption = QString::fromStdString(title.str());
  if (caption.isEmpty()) caption = QString::fromStdString(document.title);
  window->setWindowTitle(caption);
  browser->setHtml(html);
  window->show();
  window->raise();
  window->activateWindow();
}

unsigned long IHelpWindow::Impl::subtableFor(unsigned long windowId) const {
  const HelpTable* table = applicationResources().helpTable(helpTableId);
  if (!table) return 0;
  for (unsigned long id : {windowId, frame ? frame->id() : 0UL}) {
    for (std::size_t i = 0; i < table->count; ++i) {
      if (table->entries[i].windowId == id) return table->entries[i].subtableId;
    }
  }
  return 0;
}

unsigned long IHelpWindow::Impl::extendedPanelFor(unsigned long windowId) const {
  const HelpTable* table = applicationResources().helpTable(helpTableId);
  if (!table) return 0;
  for (unsigned long id : {windowId, frame ? frame->id() : 0UL}) {
    for (std::size_t i = 0; i < table->count; ++i) {
      if (table->entries[i].windowId == id) return table->entries[i].extendedHelpPanel;
    }
  }
  return 0;
}

bool IHelpWindow::Impl::showItemOf(IHelpWindow* owner, unsigned long windowId, unsigned long itemId) {
  const HelpSubtable* sub = applicationResources().helpSubtable(subtableFor(windowId));
  if (!sub) return false;
  for (std::size_t i = 0; i < sub->count; ++i) {
    if (sub->entries[i].itemId == itemId) return owner->showPanel(sub->entries[i].panel);
  }
  return false;
}

IHelpWindow::IHelpWindow(unsigned long helpTableId, IFrameWindow* associatedFrame) : d_(std::make_unique<Impl>()) {
  d_->helpTableId = helpTableId;
  d_->frame = associatedFrame;
  onUiThread([this] {
    registry().push_back(this);
    installHelpKeys();
  });
}

IHelpWindow::~IHelpWindow() {
  onUiThread([this] {
    std::erase(registry(), this);
    delete d_->window.data();
  });
}

IHelpWindow& IHelpWindow::addLibraries(const IString& names) {
  std::vector<std::string> files = words(names.str());
  if (files.empty()) throw IException("no help file named");
  HelpDocument merged = d_->document;
  for (const std::string& name : files) {
    std::string path = locateHelpFile(name);
    if (path.empty()) {
      throw IException(name + ": help file not found in the current directory, in $HELP or beside the program");
    }
    HelpDocument doc = loadHelpFile(path);
    for (HelpPanel& p : doc.panels) {
      if (merged.panel(p.id)) throw IException(path + ": panel " + std::to_string(p.id) + " is in another help file too");
      merged.panels.push_back(std::move(p));
    }
    if (merged.title.empty()) merged.title = doc.title;
  }
  onUiThread([&] {
    d_->document = std::move(merged);
    d_->hasLibrary = true;
  });
  return *this;
}

IHelpWindow& IHelpWindow::setTitle(const IString& title) {
  onUiThread([&] {
    d_->title = title;
    if (d_->window) d_->window->setWindowTitle(QString::fromStdString(title.str()));
  });
  return *this;
}

IString IHelpWindow::title() const {
  return onUiThreadResult([&] { return d_->title; });
}

bool IHelpWindow::hasLibrary() const {
  return onUiThreadResult([&] { return d_->hasLibrary; });
}

bool IHelpWindow::showPanel(unsigned long panelId) {
  return onUiThreadResult([&] {
    const HelpPanel* panel = d_->hasLibrary ? d_->document.panel(panelId) : nullptr;
    if (!panel) return false;
    d_->ensureWindow(this);
    d_->present(helpPanelHtml(*panel));
    d_->currentPanel = panelId;
    return true;
  });
}

bool IHelpWindow::showHelpForItem(unsigned long itemId) {
  return onUiThreadResult([&] { return d_->showItemOf(this, d_->frame ? d_->frame->id() : 0, itemId); });
}

bool IHelpWindow::showHelpForItem(unsigned long itemId, unsigned long windowId) {
  return onUiThreadResult([&] { return d_->showItemOf(this, windowId, itemId); });
}

void IHelpWindow::showGeneralHelp() {
  onUiThread([&] {
    unsigned long windowId = activeWindowId();
    if (!windowId && d_->frame) windowId = d_->frame->id();
    showPanel(d_->extendedPanelFor(windowId));
  });
}

void IHelpWindow::showIndex() {
  onUiThread([&] {
    if (!d_->hasLibrary) return;
    d_->ensureWindow(this);
    d_->present(helpIndexHtml(d_->document));
    d_->currentPanel = 0;
  });
}

bool IHelpWindow::isShowing() const {
  return onUiThreadResult([&] { return d_->window && d_->window->isVisible(); });
}

unsigned long IHelpWindow::currentPanel() const {
  return onUiThreadResult([&] { return isShowing() ? d_->currentPanel : 0UL; });
}

IHelpWindow* IHelpWindow::helpWindowFor(const IFrameWindow* frame) {
  return onUiThreadResult([&]() -> IHelpWindow* {
    // The frame itself, then its owners (a dialog's parent widget is its owner's frame).
    const IFrameWindow* f = frame;
    while (f) {
      for (IHelpWindow* h : registry()) {
        if (h->d_->frame == f) return h;
      }
      f = ownerOf(f);
    }
    return nullptr;
  });
}

bool IHelpHandler::onSystemCommand(ICommandEvent& event) {
  unsigned long id = event.commandId();
  if (id != SC_HELPEXTENDED && id != SC_HELPINDEX) return false;
  auto* frame = dynamic_cast<IFrameWindow*>(event.window());
  IHelpWindow* help = IHelpWindow::helpWindowFor(frame ? frame : activeFrame());
  if (!help || !help->hasLibrary()) return false;
  if (id == SC_HELPEXTENDED) {
    help->showGeneralHelp();
  } else {
    help->showIndex();
  }
  return true;
}
