// Accelerator table 100: the main window's keys. Letters are entered in both cases so that they
// work whatever the state of Shift and Caps Lock.
#include <iterator>

#include "res/amle.h"
#include "res/tables.h"

namespace {

using A = AcceleratorEntry;

// Each letter takes two rows with the same command, while F3 is a virtual key without case and
// needs one. The modifier is part of the match: S sends MI_COLLECT with Ctrl but MI_SAVE_AS with
// Alt. The key names after the tab in the menu texts are written separately, so a changed key has
// to be changed there too.
constexpr AcceleratorEntry mainKeys[] = {
    {A::character, 'i', A::alt, MI_SAVE_SETTINGS},
    {A::character, 'I', A::alt, MI_SAVE_SETTINGS},
    {A::character, 'f', A::alt, MI_LOAD_FILE},
    {A::character, 'F', A::alt, MI_LOAD_FILE},
    {A::character, 'p', A::alt, MI_PRINT},
    {A::character, 'P', A::alt, MI_PRINT},
    {A::character, 's', A::ctrl, MI_COLLECT},
    {A::character, 'S', A::ctrl, MI_COLLECT},
    {A::character, 's', A::alt, MI_SAVE_AS},
    {A::character, 'S', A::alt, MI_SAVE_AS},
    {A::character, 'h', A::alt, MI_STOP},
    {A::character, 'H', A::alt, MI_STOP},
    {A::character, 'a', A::alt, MI_ABOUT},
    {A::character, 'A', A::alt, MI_ABOUT},
    {A::character, 'x', A::alt, MI_EXIT},
    {A::character, 'X', A::alt, MI_EXIT},
    {A::virtualKey, vkF3, A::none, MI_EXIT},
    {A::character, 'w', A::alt, MI_EDITOR},
    {A::character, 'W', A::alt, MI_EDITOR},
    {A::character, 'u', A::alt, MI_UNDO},
    {A::character, 'U', A::alt, MI_UNDO},
    {A::character, '/', A::ctrl, MI_SELECT_ALL},
    {A::character, '\\', A::ctrl, MI_NOTHING},
    {A::character, 'p', A::ctrl, MI_VERSION_TEXT},
    {A::character, 'P', A::ctrl, MI_VERSION_TEXT},
};

}  // namespace

// The id is the one the main window's menu carries as well.
extern const AcceleratorTable programAcceleratorTables[] = {
    {WND_MAIN, mainKeys, std::size(mainKeys)},
};
// Counts tables, not keys: it is 1 here, and the number of keys travels inside the table's own
// row.
extern const std::size_t programAcceleratorTableCount = std::size(programAcceleratorTables);
