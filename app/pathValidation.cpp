#include "app/pathValidation.h"

#include <cctype>

#include "platform/drives.h"
#include "platform/fileStatus.h"

int validatePath(IString path) {
  const std::size_t n = path.length();
  if (n == 0) return -1;
  // Short paths (".", "..", "ab") are judged by the status query like longer ones; only the drive
  // form is not a path of this file system.
  if (n != 2 || path.at(1) != ':') return queryPathInfo(path.c_str()) ? 0 : -1;
  // A letter and a colon: valid exactly when that drive can be selected; the current one is put back.
  const int remembered = currentDrive();
  const int drive = std::toupper(static_cast<unsigned char>(path.at(0))) - 64;
  const int tried = changeDrive(drive);
  changeDrive(remembered);
  return tried == 0 ? 0 : -1;
}
