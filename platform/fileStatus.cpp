#include "platform/fileStatus.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool pathExists(const char* path) { return access(path, F_OK) == 0; }

bool pathWritable(const char* path) {
  // O_NONBLOCK: a fifo must not block the test.
  const int fd = open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool queryPathInfo(const char* path) {
  struct stat st;
  return stat(path, &st) == 0;
}
