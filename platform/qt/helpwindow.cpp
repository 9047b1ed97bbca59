// IHelpWindow and IHelpHandler: the help manager of this platform. Panels come from the help file
// (platform/helpfile.h) and are shown in one top-level window with a text browser and the buttons
// Previous, Contents and Index; the help tables of the program's resources tell which panel belongs to
// which menu item or dialog control.
#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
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
#include "platform/qt/helpPlacement.h"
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
  QPointer<QPushButton> previous;
  QPointer<QObject> modalWatch;  // on the modal window that holds the help window, if one does
  // Pages are panel ids, 0 standing for the index (panel ids start at 1).
  unsigned long currentPanel = 0;
  std::vector<unsigned long> history;  // the pages shown before the current one, oldest first

  void ensureWindow(IHelpWindow* owner);
  void open(unsigned long page, const QString& html);
  void goBack();
  void present(unsigned long page, const QString& html);
  void followModal(const QWidget* closing = nullptr);
  void moveTo(QWidget* parent);
  void modalHidden(QWidget* modal);
  void place();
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

// Escape closes the help window; Backspace and Alt+Left go back, wherever its focus is.
class HelpWindowKeys : public QObject {
 public:
  HelpWindowKeys(IHelpWindow::Impl* help, QObject* parent) : QObject(parent), help_(help) {}

  bool eventFilter(QObject*, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const bool close = key->key() == Qt::Key_Escape && modifiers == Qt::NoModifier;
    const bool back = (key->key() == Qt::Key_Backspace && modifiers == Qt::NoModifier) ||
                      (key->key() == Qt::Key_Left && modifiers == Qt::AltModifier);
    if (!close && !back) return false;
    if (type == QEvent::ShortcutOverride) {
      event->accept();  // the key is ours, not a shortcut's
      return true;
    }
    if (close) {
      help_->window->close();
    } else {
      help_->goBack();
    }
    return true;
  }

 private:
  IHelpWindow::Impl* help_;
};

// Tells the help window when the modal window that holds it is hidden.
class ModalWatch : public QObject {
 public:
  ModalWatch(IHelpWindow::Impl* help, QObject* parent) : QObject(parent), help_(help) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide && watched->isWidgetType()) help_->modalHidden(static_cast<QWidget*>(watched));
    return false;
  }

 private:
  IHelpWindow::Impl* help_;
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
  layout->setSpacing(0);
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(4, 4, 4, 4);
  auto addButton = [&](const char* name, const QString& text, auto action) {
    auto* button = new QPushButton(text, window);
    button->setObjectName(QStringLiteral("veldsparHelp") + QLatin1String(name));
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, window, action);
    buttons->addWidget(button);
    return button;
  };
  previous = addButton("Previous", QStringLiteral("&Previous"), [this] { goBack(); });
  addButton("Contents", QStringLiteral("&Contents"), [owner] { owner->showPanel(100); });
  addButton("Index", QStringLiteral("&Index"), [owner] { owner->showIndex(); });
  buttons->addStretch();
  layout->addLayout(buttons);
  browser = new QTextBrowser(window);
  browser->setObjectName(QStringLiteral("veldsparHelpBrowser"));
  browser->setOpenLinks(false);
  layout->addWidget(browser);
  QObject::connect(browser, &QTextBrowser::anchorClicked, window, [owner](const QUrl& url) {
    if (unsigned long target = helpLinkTarget(url.toString())) owner->showPanel(target);
  });
  auto* keys = new HelpWindowKeys(this, window);
  window->installEventFilter(keys);
  browser->installEventFilter(keys);
  browser->setFocus();
  modalWatch = new ModalWatch(this, window);
}

// A modal window blocks every window but its own and the ones it holds: help shown while one is open
// becomes a window of it, so it can be used and stays above it; otherwise it is the frame's. closing
// is a modal window on its way out.
void IHelpWindow::Impl::followModal(const QWidget* closing) {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == window || modal == closing || (modal && !modal->isVisible())) modal = nullptr;
  QWidget* home = modal ? modal : widgetOf(frame);
  if (window->parentWidget() == home) return;
  if (QWidget* old = window->parentWidget()) old->removeEventFilter(modalWatch);
  moveTo(home);
  if (modal) modal->installEventFilter(modalWatch);
}

// The modal window that holds the help window closes: help goes to the window below it, shown as it
// was, before the modal window can take it along.
void IHelpWindow::Impl::modalHidden(QWidget* modal) {
  if (window && window->parentWidget() == modal) followModal(modal);
}

// A new parent hides a window and may move it: it keeps its place and comes back on top.
void IHelpWindow::Impl::moveTo(QWidget* parent) {
  const bool shown = window->isVisible();
  const QRect geometry = window->geometry();
  window->setParent(parent, window->windowFlags());
  window->setGeometry(geometry);
  if (!shown) return;
  window->show();
  window->raise();
}

// Shows page; the page it replaces becomes the way back. Opening the window starts a new way back.
void IHelpWindow::Impl::open(unsigned long page, const QString& html) {
  const bool opening = !window->isVisible();
  if (opening) {
    history.clear();
    place();
  } else if (page != currentPanel) {
    history.push_back(currentPanel);
  }
  present(page, html);
  // The window's frame may be known only now that it is shown.
  if (opening) place();
}

void IHelpWindow::Impl::goBack() {
  if (history.empty()) return;
  const unsigned long page = history.back();
  history.pop_back();
  const HelpPanel* panel = page ? document.panel(page) : nullptr;
  present(page, panel ? helpPanelHtml(*panel) : helpIndexHtml(document));
}

void IHelpWindow::Impl::present(unsigned long page, const QString& html) {
  QString caption = QString::fromStdString(title.str());
  if (caption.isEmpty()) caption = QString::fromStdString(document.title);
  window->setWindowTitle(caption);
  browser->setHtml(html);
  currentPanel = page;
  previous->setEnabled(!history.empty());
  followModal();
  window->show();
  window->raise();
  window->activateWindow();
}

// Wholly inside the available area of the owner's screen, beside or over the owner.
void IHelpWindow::Impl::place() {
  QWidget* owner = widgetOf(frame);
  QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect ownerRect = owner && owner->isVisible() ? owner->frameGeometry() : QRect();
  const QSize decoration = window->frameGeometry().size() - window->size();
  const QRect placed = helpWindowPlacement(ownerRect, screen->availableGeometry(), window->size() + decoration);
  window->resize(placed.size() - decoration);
  window->move(placed.topLeft());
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
    d_->open(panelId, helpPanelHtml(*panel));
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
    d_->open(0, helpIndexHtml(d_->document));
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
