/*
 * Builds a frame's menu bar from its menu resource and lets the program query and change the items
 * by id. build turns the flat, depth-marked item list into nested Qt menus and records the items
 * it places in bar->entries, which the IMenu methods search through MenuBarWidget::find. A chosen
 * item goes from its action's triggered signal to offerCommand; a pull-down about to open offers
 * an IMenuEvent to the frame's menu handlers. The id kept as an action's data also selects the
 * text of the information line while the item is highlighted.
 */
#include "platform/IMenuBar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>
#include <cstring>

#include "platform/IFrameWindow.h"
#include "platform/IResourceLibrary.h"
#include "platform/qt/display/byteText.h"
#include "platform/qt/events.h"
#include "platform/qt/frameWidget.h"
#include "platform/qt/menuBarWidget.h"
#include "platform/qt/window.h"

namespace {

// build sets this on ordinary items only. On other actions the property is an invalid QVariant,
// which reads as false, so pull-downs and separators are left to QMenu.
const char* const staysOpenProperty = "veldsparStaysOpen";

// A pull-down whose items marked to stay open are chosen without closing it, by mouse and by key.
class PullDownMenu : public QMenu {
 public:
  PullDownMenu(const QString& title, QWidget* parent) : QMenu(title, parent) {
    setSeparatorsCollapsible(false);  // the separators come in pairs and show as two lines
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // A release passed on to QMenu would close the menu, so one that chooseKeepingOpen has handled
    // stops here.
    if (event->button() == Qt::LeftButton && chooseKeepingOpen(actionAt(event->position().toPoint()))) {
      event->accept();
      return;
    }
    QMenu::mouseReleaseEvent(event);
  }

  void keyPressEvent(QKeyEvent* event) override {
    const int key = event->key();
    // The keys by which QMenu itself chooses an item; Space counts only where the style says so.
    const bool chooses =
        key == Qt::Key_Return || key == Qt::Key_Enter ||
        (key == Qt::Key_Space && style()->styleHint(QStyle::SH_Menu_SpaceActivatesItem, nullptr, this));
    if (chooses && chooseKeepingOpen(activeAction())) {
      event->accept();
      return;
    }
    QMenu::keyPressEvent(event);
  }

 private:
  static bool chooseKeepingOpen(QAction* action) {
    // False hands the event back to QMenu, which then treats a missing, disabled or unmarked item
    // in its usual way.
    if (!action || !action->isEnabled() || !action->property(staysOpenProperty).toBool()) return false;
    action->trigger();
    return true;
  }
};

// "~" marks the mnemonic; a literal "&" must not become one.
QString actionText(const char* text) {
  QString t = textFromBytes(text, std::strlen(text), false);
  t.replace(QLatin1Char('&'), QStringLiteral("&&"));
  t.replace(QLatin1Char('~'), QLatin1Char('&'));
  return t;
}

void showInfo(FrameWidget* frame, QAction* action) {
  if (frame && action) frame->showItemInfo(action->data().toULongLong());
}

// Once no pull-down is open any more, the information area has nothing to explain.
void clearInfoWhenClosed(FrameWidget* frame) {
  if (!frame) return;
  // A menu about to hide can still be the active popup, so the check waits for the event loop. If
  // the user has moved on to a neighbouring pull-down, that one is open by then and its text
  // stays. As the context object, the frame cancels the call if it is deleted first.
  QTimer::singleShot(0, frame, [frame] {
    if (!QApplication::activePopupWidget()) frame->showItemInfo(0);
  });
}

void build(MenuBarWidget* bar, const MenuResource& resource, IFrameWindow* frame, FrameWidget* frameWidget) {
  std::vector<QMenu*> open;      // open[d]: the pull-down that takes the items of depth d + 1
  std::vector<int> openEntries;  // and its entry
  QObject::connect(bar, &QMenuBar::hovered, bar, [frameWidget](QAction* a) { showInfo(frameWidget, a); });
  const IResourceLibrary& resources = applicationResources();

  for (std::size_t i = 0; i < resource.count; ++i) {
    const MenuItemResource& item = resource.items[i];
    // A negative depth counts as 0, an entry of the bar itself.
    const std::size_t depth = item.depth > 0 ? static_cast<std::size_t>(item.depth) : 0;
    if (depth > open.size()) continue;  // no pull-down to hold it
    QMenu* container = depth == 0 ? nullptr : open[depth - 1];
    const int parent = depth == 0 ? -1 : openEntries[depth - 1];
    QWidget* parentWidget = container ? static_cast<QWidget*>(container) : bar;
    const unsigned long id = item.id;
    const MenuItemKind kind = item.kind;

    QAction* action;
    if (kind == MenuItemKind::pulldown) {
      auto* menu = new PullDownMenu(actionText(item.text), parentWidget);
      action = container ? container->addMenu(menu) : bar->addMenu(menu);
      // A new pull-down at depth d ends those at d and deeper. After pull-downs A at depth 0 and B
      // at depth 1, a pull-down C at depth 1 cuts open from [A, B] to [A] and makes it [A, C], so
      // later items of depth 2 go into C.
      open.resize(depth);
      openEntries.resize(depth);
      open.push_back(menu);
      // The entry is pushed at the end of this pass, so the present size is the index it will get.
      // Indices stay valid while the vector grows; pointers into it would not.
      openEntries.push_back(static_cast<int>(bar->entries.size()));
      // Sent before the menu appears, so marks and states that a handler changes are right when it
      // shows.
      QObject::connect(menu, &QMenu::aboutToShow, menu, [frame, id] {
        IMenuEvent event(id);
        offerEvent<IMenuHandler>(frame, [&](IMenuHandler& h) { return h.onMenuShowing(event); });
      });
      QObject::connect(menu, &QMenu::hovered, menu, [frameWidget](QAction* a) { showInfo(frameWidget, a); });
      // A closing submenu leaves the pull-down above it open, so only the top level needs the
      // check.
      if (depth == 0)
        QObject::connect(menu, &QMenu::aboutToHide, menu, [frameWidget] { clearInfoWhenClosed(frameWidget); });
    } else if (kind == MenuItemKind::separator) {
      action = container ? container->addSeparator() : bar->addSeparator();
    } else {
      action = new QAction(actionText(item.text), parentWidget);
      // The key text after "\t" shows as the item's key; no shortcut is made of it, as the keys that
      // act are the accelerator table's.
      action->setCheckable(kind == MenuItemKind::checkItem || kind == MenuItemKind::option);
      action->setProperty(staysOpenProperty, item.staysOpen);
      if (container) {
        container->addAction(action);
      } else {
        bar->addAction(action);
      }
      const bool system = kind == MenuItemKind::systemCommand;
      // Qt has already toggled the mark when triggered arrives, so !checked is the earlier state:
      // a checked item arrives with false and is set back to true before the command is offered.
      // setChecked does not emit triggered, so this cannot call itself.
      QObject::connect(action, &QAction::triggered, action, [frame, action, id, system](bool checked) {
        // Check marks are the program's to set: choosing an item does not toggle it.
        if (action->isCheckable()) action->setChecked(!checked);
        offerCommand(frame, id, ICommandEvent::menu, system);
      });
    }
    action->setData(QVariant::fromValue<qulonglong>(id));
    action->setProperty("veldsparKind", static_cast<int>(kind));
    if (id != 0 && resources.hasString(id)) action->setStatusTip(textFromBytes(resources.loadString(id)));
    bar->entries.push_back(MenuEntry{id, kind, action, parent, item.text});
  }
}

}  // namespace

// The first match in resource order wins when an id occurs twice. Separators are passed over so
// that one with the same id cannot hide an item. The result points into entries and holds only
// until that vector grows.
const MenuEntry* MenuBarWidget::find(unsigned long id) const {
  for (const MenuEntry& e : entries) {
    if (e.id == id && e.kind != MenuItemKind::separator) return &e;
  }
  return nullptr;
}

// An enabled item inside a disabled pull-down cannot be reached, so the parents are tested too.
// For entry 5 with parent 3, whose parent is 0, entries 5, 3 and 0 are tested. A parent is
// recorded before its children, so the index falls at each step and the walk ends at -1.
bool MenuBarWidget::isAvailable(const MenuEntry& entry) const {
  for (const MenuEntry* e = &entry;; e = &entries[static_cast<std::size_t>(e->parent)]) {
    if (!e->action->isEnabled()) return false;
    if (e->parent < 0) return true;
  }
}

void MenuBarWidget::leaveEvent(QEvent* event) {
  QMenuBar::leaveEvent(event);
  // While a popup is open the text belongs to its items, so leaving the bar clears nothing.
  if (auto* frame = frameOfWidget(this); frame && !QApplication::activePopupWidget()) frame->showItemInfo(0);
}

// An open popup is asked before the bar. The result 0 means no highlight, but an item whose own id
// is 0 gives it as well.
unsigned long highlightedMenuItem() {
  QAction* action = nullptr;
  if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
    action = menu->activeAction() ? menu->activeAction() : menu->menuAction();  // just opened: its own entry
  } else if (auto* bar = qobject_cast<QMenuBar*>(QApplication::focusWidget())) {
    action = bar->activeAction();
  }
  return action ? action->data().toULongLong() : 0;
}

IMenuBar::IMenuBar(unsigned long menuResourceId, IFrameWindow* frame) : IMenu(menuResourceId) {
  onUiThread([&] {
    FrameWidget* frameWidget = frameWidgetOf(frame);
    auto* bar = new MenuBarWidget(frameWidget);
    bar->setNativeMenuBar(false);  // the menu belongs in the frame, as the program's users expect
    // Without a menu resource the bar is still made but stays empty, so lookups by id find
    // nothing.
    if (const MenuResource* resource = applicationResources().menu(menuResourceId)) {
      build(bar, *resource, frame, frameWidget);
    }
    if (frameWidget) {
      frameWidget->setMenuBar(bar);
      frameWidget->menus = bar;
    }
    setNative(makeNativeWindow(bar));
  });
}

IMenuBar::~IMenuBar() = default;

IMenu& IMenu::enableItem(unsigned long id, bool enable) {
  withWidget<MenuBarWidget>(this, [&](MenuBarWidget* bar) {
    if (const MenuEntry* e = bar->find(id)) e->action->setEnabled(enable);
  });
  return *this;
}

IMenu& IMenu::checkItem(unsigned long id, bool check) {
  withWidget<MenuBarWidget>(this, [&](MenuBarWidget* bar) {
    const MenuEntry* e = bar->find(id);
    if (!e || e->kind == MenuItemKind::pulldown) return;
    // Qt ignores setChecked(true) on an action that is not checkable, so an ordinary item becomes
    // checkable when first marked. From then on the triggered handler keeps its mark from toggling
    // too.
    if (check) e->action->setCheckable(true);
    e->action->setChecked(check);
  });
  return *this;
}

bool IMenu::isItemChecked(unsigned long id) const {
  return withWidget<MenuBarWidget>(this, [&](MenuBarWidget* bar) {
    const MenuEntry* e = bar->find(id);
    return e && e->action->isChecked();
  });
}

bool IMenu::isItemEnabled(unsigned long id) const {
  return withWidget<MenuBarWidget>(this, [&](MenuBarWidget* bar) {
    const MenuEntry* e = bar->find(id);
    // Only the item's own state; isItemAvailable also takes in the pull-downs above it.
    return e && e->action->isEnabled();
  });
}

bool IMenu::isItemAvailable(unsigned long id) const {
  return withWidget<MenuBarWidget>(this, [&](MenuBarWidget* bar) {
    const MenuEntry* e = bar->find(id);
    return e && bar->isAvailable(*e);
  });
}

IString IMenu::itemText(unsigned long id) const {
  return withWidget<MenuBarWidget>(this, [&](MenuBarWidget* bar) {
    const MenuEntry* e = bar->find(id);
    // The text as the resource has it, with "~" and any key text after a tab, not the form
    // converted for Qt.
    return e ? IString(e->text) : IString();
  });
}
