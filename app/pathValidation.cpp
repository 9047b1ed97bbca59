#include "app/pathValidation.h"

#include <cctype>

#include "platform/drives.h"
#include "platform/fileStatus.h"

int validatePath(IString path) {
  const std::size_t n = path.length();
  // The lone separator is the root directory: judged by the status query like any longer path.
  if (n > 2 || (n == 1 && path.at(0) == '/')) return queryPathInfo(path.c_str()) ? 0 : -1;
  if (n < 2 || path.at(1) != ':') return -1;
  // A letter and a colon: valid exactly when that drive can be selected; the current one is put back.
  const int remembered = currentDrive();
  const int drive = std::toupper(static_cast<unsigned char>(path.at(0))) - 64;
  const int tried = changeDrive(drive);
  changeDrive(remembered);
  return tried == 0 ? 0 : -1;
}
