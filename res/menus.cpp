// Menu 100: the main window's menu bar with its pull-downs, in menu order.
#include <iterator>

#include "res/amle.h"
#include "res/tables.h"

namespace {

using K = MenuItemKind;

// {depth, id, text, kind, staysOpen, helpStyle}; separators carry id 0.
constexpr MenuItemResource mainMenuItems[] = {
    {0, MI_FILE, "~File", K::pulldown, false, false},
    {1, MI_SAVE_AS, "~Save As\tALT+S", K::command, false, false},
    {1, MI_LOAD_FILE, "Load ~File\tALT+F", K::command, false, false},
    {1, 0, "", K::separator, false, false},
    {1, 0, "", K::separator, false, false},
    {1, MI_PRINT, "~Print On Default Printer\tALT+P", K::command, false, false},
    {1, 0, "", K::separator, false, false},
    {1, 0, "", K::separator, false, false},
    {1, MI_EDITOR, "Load Marked File In External Editor\tALT+W", K::command, false, false},

    {0, MI_DISPLAY, "~Display", K::pulldown, false, false},
    {1, MI_FONT, "~Font...", K::command, false, false},
    {1, MI_WORD_WRAP, "Word Wrap", K::checkItem, false, false},
    {1, MI_KEEP_RESULTS, "Do not clear past results", K::option, false, false},
    {1, MI_DEFAULT_COLORS, "Reset to default colors", K::option, false, false},
    {1, MI_COLLECT, "Get file names in display \tCTRL+S", K::command, false, false},
    {1, MI_EDIT, "~Edit", K::pulldown, false, false},
    {2, MI_CUT, "Cu~t\tShift+Delete", K::command, false, false},
    {2, MI_COPY, "~Copy\tCtrl+Insert", K::command, false, false},
    {2, MI_PASTE, "~Paste\tShift+Insert", K::command, false, false},
    {2, MI_SELECT_ALL, "Select ~All\tCtrl+/", K::command, false, false},

    // The options keep the pull-down open, so several can be set in one visit.
    {0, MI_CONFIGURE, "~Configure Search", K::pulldown, false, false},
    {1, MI_CASE, "Case Sensitive Search", K::option, true, false},
    {1, MI_ABSOLUTE, "Set ABSOLUTE flag", K::option, true, false},
    {1, MI_SUBDIRS, "Search Sub-Directories", K::option, true, false},
    {1, MI_NOT, "Set NOT Flag", K::option, true, false},
    {1, MI_NAME, "Set NAME Flag", K::option, true, false},
    {1, MI_LINE_NUMBERS, "Show Line Numbers", K::option, true, false},
    {1, MI_IDLE, "Use idle time priority for search thread", K::option, true, false},
    {1, MI_NEWER, "Files newer than Age Mask", K::option, true, false},
    {1, MI_OLDER, "Files older than Age Mask", K::option, true, false},
    {1, MI_SKIP_BINARY, "Skip known binary files", K::option, true, false},
    {1, MI_FILES_ONLY, "Search for files only, no pattern search", K::option, true, false},
    {1, 0, "", K::separator, false, false},
    {1, 0, "", K::separator, false, false},
    {1, MI_PARAMETERS, "Enter Search Parameters", K::command, false, false},
    {1, 0, "", K::separator, false, false},
    {1, 0, "", K::separator, false, false},
    {1, MI_SAVE_SETTINGS, "Save option settings in program INI file.\tALT+I", K::command, false, false},

    {0, MI_START, "Start", K::command, false, false},
    {0, MI_STOP, "Stop", K::command, false, false},

    {0, MI_EXIT, "E~xit", K::pulldown, false, false},
    {1, MI_EXIT, "E~xit\tALT+X", K::command, false, false},

    {0, MI_HELP, "~Help", K::pulldown, false, true},
    {1, MI_GENERAL_HELP, "~General help...", K::systemCommand, false, false},
    {1, MI_HELP_INDEX, "Help ~index...", K::systemCommand, false, false},
    {1, MI_ABOUT, "~About", K::command, false, false},
};

}  // namespace

// The item array is a tree written flat: a row belongs to the nearest row above it whose depth is
// one less. MI_EDIT at depth 1 lies under MI_DISPLAY at depth 0, the four rows at depth 2 after it
// form its own pull-down, and MI_CONFIGURE at depth 0 closes both. Moving a row can therefore give
// it another parent, and a pull-down has to move together with the rows below it. A depth must not
// rise by more than one from a row to the next, or the deeper row has no parent.
extern const MenuResource programMenus[] = {
    {WND_MAIN, mainMenuItems, std::size(mainMenuItems)},
};
// The number of menus, which is 1; the number of rows, separators included, stands in the menu's
// own entry. Ids are not unique among those rows: separators share 0, and MI_EXIT names first a
// pull-down and then a command, so a search by id that stops at the first match finds the
// pull-down. Text after a tab only shows the key; the accelerator table is what binds it.
extern const std::size_t programMenuCount = std::size(programMenus);
