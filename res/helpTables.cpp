// Help table 4118 and help subtable 1: which panel explains which menu item or dialog control.
#include <iterator>

#include "res/amle.h"
#include "res/tables.h"

namespace {

// {window, subtable, extended help panel}
constexpr HelpTableEntry helpTableEntries[] = {
    {WND_MAIN, HELP_SUBTABLE, 100},
    {DLG_PARAMETERS, HELP_SUBTABLE, 100},
};

// {menu item or control id, panel}
constexpr HelpSubtableEntry subtableEntries[] = {
    // ~File
    {MI_FILE, 200}, {MI_SAVE_AS, 201}, {MI_LOAD_FILE, 202}, {MI_PRINT, 203}, {MI_EDITOR, 204},
    // ~Display and ~Edit
    {MI_DISPLAY, 300}, {MI_FONT, 301}, {MI_WORD_WRAP, 302}, {MI_KEEP_RESULTS, 303},
    {MI_DEFAULT_COLORS, 304}, {MI_COLLECT, 305}, {MI_EDIT, 306},
    // ~Configure Search
    {MI_CONFIGURE, 400}, {MI_CASE, 401}, {MI_ABSOLUTE, 402}, {MI_SUBDIRS, 403}, {MI_NOT, 404},
    {MI_NAME, 405}, {MI_LINE_NUMBERS, 406}, {MI_IDLE, 407}, {MI_NEWER, 408}, {MI_OLDER, 409},
    {MI_SKIP_BINARY, 410}, {MI_FILES_ONLY, 411}, {MI_PARAMETERS, 412},
    // The fields and the Browse button of the "Search Parameters" dialog
    {EF_PATH, 41201}, {EF_MASK, 41202}, {EF_PATTERN, 41203}, {EF_DAYS, 41204}, {PB_BROWSE, 41205},
    {MI_SAVE_SETTINGS, 413}, {MI_START, 500}, {MI_STOP, 600},
};

}  // namespace

extern const HelpTable programHelpTables[] = {
    {HELP_TABLE, helpTableEntries, std::size(helpTableEntries)},
};
extern const std::size_t programHelpTableCount = std::size(programHelpTables);

extern const HelpSubtable programHelpSubtables[] = {
    {HELP_SUBTABLE, subtableEntries, std::size(subtableEntries)},
};
extern const std::size_t programHelpSubtableCount = std::size(programHelpSubtables);
