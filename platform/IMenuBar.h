// Menus built from menu resources. An item is available while it and every pull-down holding it are
// enabled; an unavailable item cannot be chosen and its accelerator does nothing. Ids are looked up in
// the pull-downs too; where one id names two entries, the first in menu order is meant.
#pragma once

#include <vector>

#include "platform/IString.h"
#include "platform/IWindow.h"

class IFrameWindow;

class IMenu : public IWindow {
 public:
  IMenu& enableItem(unsigned long id, bool enable = true);
  IMenu& disableItem(unsigned long id) { return enableItem(id, false); }
  IMenu& checkItem(unsigned long id, bool check = true);
  IMenu& uncheckItem(unsigned long id) { return checkItem(id, false); }
  bool isItemChecked(unsigned long id) const;
  bool isItemEnabled(unsigned long id) const;
  bool isItemAvailable(unsigned long id) const;
  IString itemText(unsigned long id) const;

 protected:
  explicit IMenu(unsigned long id) : IWindow(id) {}
};

class IMenuBar : public IMenu {
 public:
  // Builds menu resource menuResourceId as the frame's menu bar.
  IMenuBar(unsigned long menuResourceId, IFrameWindow* frame);
  ~IMenuBar() override;
};

inline void disableMenuItem(IMenu& menu, unsigned long id) { menu.disableItem(id); }
inline bool isMenuItemChecked(const IMenu& menu, unsigned long id) { return menu.isItemChecked(id); }
