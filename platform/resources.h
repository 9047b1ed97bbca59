// Resource records: the shapes of the program's menus, keys, strings, help tables and icons.
// res/ fills them; IResourceLibrary and the windows read them. Plain data, no window system.
#pragma once

#include <cstddef>

enum class MenuItemKind {
  pulldown,       // opens the items that follow at depth + 1
  command,        // an ordinary command (on the bar itself at depth 0)
  checkItem,      // carries a check mark, closes its pull-down
  option,         // carries a check mark
  separator,
  systemCommand,  // goes to the help manager, never to onCommand
};

struct MenuItemResource {
  int depth;  // 0 on the menu bar, 1 in its pull-down, 2 in a nested one
  unsigned long id;
  const char* text;  // "~" before the mnemonic, "\t" before the key text
  MenuItemKind kind;
  bool staysOpen;    // choosing it keeps the pull-down open
  bool helpStyle;    // the pull-down with the platform's help style
};

struct MenuResource {
  unsigned long id;
  const MenuItemResource* items;
  std::size_t count;
};

struct AcceleratorEntry {
  enum Type { character, virtualKey };
  enum Modifier : unsigned { none = 0, alt = 1, ctrl = 2, shift = 4 };
  Type type;
  unsigned key;  // the character (case counts), or a VirtualKey
  unsigned modifiers;
  unsigned long command;
};
enum VirtualKey : unsigned { vkF1 = 0x10001, vkF3 = 0x10003 };

struct AcceleratorTable {
  unsigned long id;
  const AcceleratorEntry* entries;
  std::size_t count;
};

struct StringResource {
  unsigned long id;
  const char* text;
};

// Help table: which subtable serves which window.
struct HelpTableEntry {
  unsigned long windowId;
  unsigned long subtableId;
  unsigned long extendedHelpPanel;
};
struct HelpTable {
  unsigned long id;
  const HelpTableEntry* entries;
  std::size_t count;
};
// Help subtable: control or menu item id to help panel.
struct HelpSubtableEntry {
  unsigned long itemId;
  unsigned long panel;
};
struct HelpSubtable {
  unsigned long id;
  const HelpSubtableEntry* entries;
  std::size_t count;
};

// Icons as XPM images.
struct IconResource {
  unsigned long id;
  const char* const* xpm;
};

// Dialog templates. Positions and sizes are in dialog units, counted from the top-left corner of the
// dialog's client area: a quarter of the dialog font's average character width across, an eighth of
// its height down.
enum class DialogControlKind { entryField, staticText, pushButton };
enum class DialogTextAlign { left, right };

struct DialogControlResource {
  unsigned long id;
  DialogControlKind kind;
  const char* text;  // "~" before a push button's mnemonic
  DialogTextAlign align;
  bool tabStop;
  int x, y, width, height;
};

// The controls in template order, which is also the keyboard's tab order.
struct DialogResource {
  unsigned long id;
  const char* title;
  int width, height;
  const DialogControlResource* controls;
  std::size_t count;
};

struct ResourceSet {
  const MenuResource* menus;
  std::size_t menuCount;
  const AcceleratorTable* acceleratorTables;
  std::size_t acceleratorTableCount;
  const StringResource* strings;
  std::size_t stringCount;
  const HelpTable* helpTables;
  std::size_t helpTableCount;
  const HelpSubtable* helpSubtables;
  std::size_t helpSubtableCount;
  const IconResource* icons;
  std::size_t iconCount;
  const DialogResource* dialogs;
  std::size_t dialogCount;
};

// The program's own resources, defined in res/.
const ResourceSet& programResources();
