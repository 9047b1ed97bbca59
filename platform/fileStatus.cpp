#include "platform/fileStatus.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool pathExists(const char* path) { return access(path, F_OK) == 0; }

bool pathWritable(const char* path) {
  // Only a regular file is opened: opening a device for writing can act on it (a watchdog, a tape),
  // and words of the display reach this test. A directory cannot be opened for writing anyway.
  struct stat st;
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const int fd = open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool queryPathInfo(const char* path) {
  struct stat st;
  return stat(path, &st) == 0;
}
