/*
 * Maps the platform's path queries to results, testing existence before write access so that a
 * missing path gives 0 and not -1.
 */
#include "app/fileAccess.h"

#include "platform/fileStatus.h"

int fileAccess(const IString& path) {
  if (!pathExists(path.c_str())) return 0;
  if (!pathWritable(path.c_str())) return -1;
  return 1;
}

bool namesExistingFile(const IString& path) { return pathIsNonDirectory(path.c_str()); }
