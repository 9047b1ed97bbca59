// The QMenuBar behind an IMenuBar: the items of the menu resource with their actions, in menu order.
// Private to the layer.
#pragma once

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <string>
#include <vector>

#include "platform/resources.h"

struct MenuEntry {
  unsigned long id;
  MenuItemKind kind;
  QAction* action;   // a pull-down's is its menuAction()
  int parent;        // index of the pull-down entry that holds it; -1 on the bar
  std::string text;  // as in the resource
};

class MenuBarWidget : public QMenuBar {
 public:
  explicit MenuBarWidget(QWidget* parent) : QMenuBar(parent) {}

  std::vector<MenuEntry> entries;

  // The first entry with id in menu order; null when there is none.
  const MenuEntry* find(unsigned long id) const;
  // Enabled, and every pull-down that holds it enabled.
  bool isAvailable(const MenuEntry& entry) const;

 protected:
  void leaveEvent(QEvent* event) override;
};

// The id of the menu item highlighted now in the open pull-down, or on a menu bar that has the
// keyboard focus; 0 for none.
unsigned long highlightedMenuItem();
