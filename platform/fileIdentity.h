// Which file a stream or a directory entry is: two names, links or streams of one file share it.
#pragma once

#include <cstdint>

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool known = false;  // false: nothing is the same file as this
};

// True when both are known and name the same file.
inline bool sameFile(const FileIdentity& a, const FileIdentity& b) {
  return a.known && b.known && a.device == b.device && a.inode == b.inode;
}
