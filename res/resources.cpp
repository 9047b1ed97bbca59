// The program's resources as one set, for IResourceLibrary.
#include "res/tables.h"

const ResourceSet& programResources() {
  // Filled by position: two swapped counts have the same type and would still compile.
  static const ResourceSet set{
      programMenus,        programMenuCount,        programAcceleratorTables,
      programAcceleratorTableCount,                 programStrings,
      programStringCount,  programHelpTables,       programHelpTableCount,
      programHelpSubtables, programHelpSubtableCount, programIcons,
      programIconCount,    programDialogs,          programDialogCount,
  };
  // The set is static, so the reference stays valid after the call.
  return set;
}
