// Dialog 4115 "Search Parameters": path row with Browse, mask row with the age in days, pattern row,
// and the buttons at the bottom left.
#include <iterator>

#include "res/amle.h"
#include "res/tables.h"

namespace {

using K = DialogControlKind;
using A = DialogTextAlign;

// {id, kind, text, align, tab stop, x, y, width, height}, in template (and tab) order.
constexpr DialogControlResource parameterControls[] = {
    {EF_PATH, K::entryField, "", A::left, true, 70, 8, 190, 12},
    {TXT_PATH, K::staticText, "Search Path:", A::right, false, 4, 8, 62, 12},
    {TXT_MASK, K::staticText, "File Mask:", A::right, false, 4, 28, 62, 12},
    {TXT_PATTERN, K::staticText, "Search Pattern:", A::right, false, 4, 48, 62, 12},
    {EF_MASK, K::entryField, "", A::left, true, 70, 28, 80, 12},
    {EF_PATTERN, K::entryField, "", A::left, true, 70, 48, 190, 12},
    {DID_OK_BUTTON, K::pushButton, "OK", A::left, true, 4, 70, 44, 14},
    {DID_CANCEL_BUTTON, K::pushButton, "Cancel", A::left, true, 52, 70, 44, 14},
    {PB_START, K::pushButton, "Start", A::left, true, 100, 70, 44, 14},
    {TXT_DAYS_OLD, K::staticText, "Days Old", A::right, false, 228, 28, 36, 12},
    {EF_DAYS, K::entryField, "", A::left, true, 202, 28, 24, 12},
    {TXT_FILE_AGE, K::staticText, "File Age:", A::left, false, 158, 28, 42, 12},
    {PB_BROWSE, K::pushButton, "Browse", A::left, true, 266, 7, 44, 14},
};

}  // namespace

extern const DialogResource programDialogs[] = {
    {DLG_PARAMETERS, "Search Parameters", 316, 92, parameterControls, std::size(parameterControls)},
};
extern const std::size_t programDialogCount = std::size(programDialogs);
