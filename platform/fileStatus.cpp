#include "platform/fileStatus.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool pathExists(const char* path) { return access(path, F_OK) == 0; }

bool pathWritable(const char* path) {
  // Only a regular file counts: words of the display reach this test, and a device is no results file.
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0;
}

bool pathIsNonDirectory(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 && !S_ISDIR(st.st_mode);
}

bool queryPathInfo(const char* path) {
  struct stat st;
  return stat(path, &st) == 0;
}
