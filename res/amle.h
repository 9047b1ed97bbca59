// Resource and command ids of the program.
#pragma once

// Windows and resources
constexpr unsigned long WND_MAIN = 100;         // frame, menu 100, accelerator table 100, icon 100
constexpr unsigned long WND_DISPLAY = 101;      // the text display
// Shares 100 with WND_MAIN and STR_TITLE without a clash: ResourceSet keeps icons, menus and
// strings in separate arrays, so an id has to be unique only within its own kind.
constexpr unsigned long ICON_MAIN = 100;
constexpr unsigned long ICON_ACTIVE = 101;      // alternates with ICON_MAIN while a search runs
constexpr unsigned long ICON_OTHER = 999;
// Also stands as a window id in the help table, next to WND_MAIN, so the two values must stay
// different.
constexpr unsigned long DLG_PARAMETERS = 4115;  // "Search Parameters"
constexpr unsigned long HELP_TABLE = 4118;
// Both the main window and the parameters dialog name this one subtable, so menu commands and
// dialog controls share its item ids: a number used for both would have two panels.
constexpr unsigned long HELP_SUBTABLE = 1;

// Menu and accelerator commands
constexpr unsigned long MI_FILE = 1000;
constexpr unsigned long MI_START = 1001;
constexpr unsigned long MI_SAVE_AS = 1004;
constexpr unsigned long MI_LOAD_FILE = 1007;
constexpr unsigned long MI_PRINT = 1008;
constexpr unsigned long MI_DISPLAY = 1009;
constexpr unsigned long MI_EDIT = 1010;
constexpr unsigned long MI_COPY = 1011;
constexpr unsigned long MI_CUT = 1012;
constexpr unsigned long MI_PASTE = 1013;
constexpr unsigned long MI_SELECT_ALL = 1014;
constexpr unsigned long MI_NOTHING = 1015;      // Ctrl+\ sends it; nothing is done
constexpr unsigned long MI_UNDO = 1016;
constexpr unsigned long MI_ABSOLUTE = 1017;
constexpr unsigned long MI_NAME = 1018;
constexpr unsigned long MI_CONFIGURE = 1019;
constexpr unsigned long MI_CASE = 1020;
constexpr unsigned long MI_FONT = 1021;
constexpr unsigned long MI_WORD_WRAP = 1022;
constexpr unsigned long MI_SUBDIRS = 1023;
constexpr unsigned long MI_NOT = 1029;
constexpr unsigned long MI_EXIT = 1030;
constexpr unsigned long MI_IDLE = 1031;
constexpr unsigned long MI_HELP = 1032;
constexpr unsigned long MI_ABOUT = 1040;
constexpr unsigned long MI_SAVE_SETTINGS = 1045;
constexpr unsigned long MI_STOP = 1046;
constexpr unsigned long MI_EDITOR = 1050;
constexpr unsigned long MI_COLLECT = 1053;
constexpr unsigned long MI_KEEP_RESULTS = 1054;
constexpr unsigned long MI_DEFAULT_COLORS = 1055;
constexpr unsigned long MI_SKIP_BINARY = 1056;
constexpr unsigned long MI_FILES_ONLY = 1057;
constexpr unsigned long MI_PARAMETERS = 1060;
constexpr unsigned long MI_VERSION_TEXT = 1065;
constexpr unsigned long MI_LINE_NUMBERS = 1124;
// Directly follows the control id EF_DAYS: in the shared help subtable 5638 leads to panel 41204
// and 5639 to panel 408, so a new control cannot simply take the next number.
constexpr unsigned long MI_NEWER = 5639;
constexpr unsigned long MI_OLDER = 5640;
constexpr unsigned long MI_GENERAL_HELP = 32788;  // system command
constexpr unsigned long MI_HELP_INDEX = 32787;    // system command

// Controls of dialog 4115
constexpr unsigned long DID_OK_BUTTON = 1;
constexpr unsigned long DID_CANCEL_BUTTON = 2;
constexpr unsigned long TXT_PATH = 102;
constexpr unsigned long TXT_MASK = 103;
constexpr unsigned long TXT_PATTERN = 104;
// The cast wraps to the largest unsigned long, 18446744073709551615 where the type has 64 bits; an
// id cut down to 32 bits on its way would no longer compare equal.
constexpr unsigned long TXT_DAYS_OLD = static_cast<unsigned long>(-1);
constexpr unsigned long TXT_FILE_AGE = 4122;
constexpr unsigned long PB_BROWSE = 4119;
// Distinct from MI_START, so code that handles the menu command by its id does not match this
// button.
constexpr unsigned long PB_START = 5632;
// Numbers do not set the tab order, the template does: there EF_DAYS comes after PB_START,
// although its id is higher than EF_PATTERN's by only 3.
constexpr unsigned long EF_PATH = 5633;
constexpr unsigned long EF_MASK = 5634;
constexpr unsigned long EF_PATTERN = 5635;
constexpr unsigned long EF_DAYS = 5638;

// Strings (besides those that carry a menu item's id)
constexpr unsigned long STR_TITLE = 100;
// Strings for menu items are stored under the MI_ values, so a new string id must avoid those too;
// 2000 to 2014 holds none of them.
constexpr unsigned long STR_TEXT_VIEW = 2000;
constexpr unsigned long STR_FONT_DIALOG = 2001;
constexpr unsigned long STR_OPEN_FAILED = 2002;
constexpr unsigned long STR_REPORT_INCOMPLETE = 2003;
constexpr unsigned long STR_ABOUT = 2004;
constexpr unsigned long STR_WRITE_ERROR = 2007;
constexpr unsigned long STR_OVERWRITE = 2008;
constexpr unsigned long STR_CONFIRM_STOP = 2010;
constexpr unsigned long STR_NO_HELP = 2011;
constexpr unsigned long STR_NO_MEMORY = 2012;
constexpr unsigned long STR_NO_MEMORY_SAVE = 2013;
constexpr unsigned long STR_NO_MEMORY_PRINT = 2014;
