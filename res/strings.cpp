// The string tables: the title, the information-area texts (one per menu item id) and the messages.
// Leading blanks are part of the texts.
#include <iterator>

#include "res/amle.h"
#include "res/tables.h"

// Pairs numeric ids with the fixed texts the program shows, as one constant array whose length is
// exported beside it. The rows are plain data with no end marker, so a reader has to stop at
// programStringCount. The version number is written out separately in the STR_TITLE, MI_ABOUT and
// STR_ABOUT rows, so a new version means changing all three. The short-memory test in
// tests/test_collection.cpp expects a box whose title and text equal the MI_ABOUT and
// STR_NO_MEMORY rows character for character, leading blank included, so rewording either row
// means changing that test too.
extern const StringResource programStrings[] = {
    {STR_TITLE, " Veldspar version 1.01 -S"},

    // Information area: shown while the menu item with the same id is highlighted.
    {MI_FILE, " File menu - save and restore results."},
    {MI_START, " When active this selection is used to start the search"},
    {MI_SAVE_AS, " Save search results as file "},
    {MI_LOAD_FILE, " Load saved results file"},
    {MI_PRINT, " Print on default printer - no formatting"},
    {MI_DISPLAY, " Set Display options"},
    {MI_EDIT, " Edit menu choice"},
    {MI_COPY, " Copy marked text to clipboard"},
    {MI_CUT, " Cut marked text to clipboard"},
    {MI_PASTE, " Paste text from clipboard"},
    {MI_SELECT_ALL, " Mark all text"},
    {MI_ABSOLUTE, " The search pattern is absolute - no wild-cards"},
    {MI_NAME, " Display only file information in search report"},
    {MI_CONFIGURE, " Set VESK Options and Search Parameters"},
    {MI_CASE, " Case Sensitive Search"},
    {MI_FONT, " Select font"},
    {MI_WORD_WRAP, " Toggle word wrap"},
    {MI_SUBDIRS, " Recursive subdirectory search"},
    {MI_NOT, " Display the lines that do not have the given pattern"},
    {MI_EXIT, " Exit utility"},
    {MI_IDLE, " Set to use idle time priority search thread"},
    {MI_ABOUT, " Veldspar version 1.01"},
    {MI_SAVE_SETTINGS, " Save settings  and window size and location"},
    {MI_STOP, " When active this selection is used to stop the search"},
    {MI_EDITOR, " Load marked file into an external editor"},
    {MI_COLLECT, " Locate and collect found file names stripping all other information"},
    {MI_KEEP_RESULTS, " Do not clear past results for new search"},
    {MI_SKIP_BINARY,
     " Skip .exe, .dll, .lib, .ico, .gif, .jpg, .zip, .inf, .hlp, .obj, .com, .res  files"},
    {MI_FILES_ONLY, " WhereIS option - search for file locataion only, no pattern search"},
    {MI_PARAMETERS, " Enter path, file mask and search pattern"},
    {MI_LINE_NUMBERS, " Display line number information"},
    {MI_NEWER, " Limit search to files with file dates equal to or less than age mask"},
    {MI_OLDER, " Limit search to files with files dates greater than age mask"},

    // Messages and titles.
    {STR_TEXT_VIEW, " Text view"},
    {STR_FONT_DIALOG, " Open Font Dialog"},
    {STR_OPEN_FAILED, " Unable to open file"},
    {STR_REPORT_INCOMPLETE, " Report incomplete"},
    {STR_ABOUT,
     "Veldspar searches a directory tree for files whose lines match a simple wild-card pattern "
     "and shows what it finds as a text report that you can edit, save, print and reload. "
     "Version 1.01."},
    {STR_WRITE_ERROR, " File creation or File write error."},
    {STR_OVERWRITE, " File exists - overwrite ?"},
    {STR_CONFIRM_STOP, " Are you sure?\nPress YES to stop search\nPress NO to continue search"},
    {STR_NO_HELP, "Help file not found. Help is not available."},
    {STR_NO_MEMORY, "There was not enough memory to take in the text. The display is unchanged."},
    {STR_NO_MEMORY_SAVE, "There was not enough memory to save the text. The file is unchanged."},
    {STR_NO_MEMORY_PRINT, "There was not enough memory to print the text."},
};
// The count has to be taken here: the array's bound comes from its initializer, and a declaration
// with empty brackets elsewhere is an incomplete type that std::size rejects. It follows the table
// by itself when rows are added or removed; the title, 33 menu texts and 12 messages give 46, so
// valid indexes run from 0 to 45. The extern matters because a const at namespace scope is
// otherwise private to its source file. The value is a compile-time constant, so code running
// during static initialization already sees it.
extern const std::size_t programStringCount = std::size(programStrings);
