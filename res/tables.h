// The program's resource tables, one file each; resources.cpp gathers them into the ResourceSet.
#pragma once

#include <cstddef>

#include "platform/resources.h"

// Declared without a length, so std::size does not compile on these arrays where only this header
// is seen; each array therefore has its count beside it.
extern const MenuResource programMenus[];
extern const std::size_t programMenuCount;
extern const AcceleratorTable programAcceleratorTables[];
extern const std::size_t programAcceleratorTableCount;
extern const StringResource programStrings[];
extern const std::size_t programStringCount;
extern const HelpTable programHelpTables[];
extern const std::size_t programHelpTableCount;
extern const HelpSubtable programHelpSubtables[];
extern const std::size_t programHelpSubtableCount;
// Icons follow the same pairing: array and count must be changed together.
extern const IconResource programIcons[];
extern const std::size_t programIconCount;
extern const DialogResource programDialogs[];
extern const std::size_t programDialogCount;
