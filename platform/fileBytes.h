// Whole files as bytes: reading a regular file safely, and replacing a file so that a failed write
// leaves the old one whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Reads the whole file at path into bytes. Only a regular file is read: it is opened without
// blocking (a fifo never waits for a writer) and its type is checked on the open descriptor, so a
// device, a fifo or a directory is refused before one byte is read. A file that grows beyond limit
// bytes while it is read (or whose size says so) is refused too: files such as /proc/self/pagemap
// report a size of 0 and give gigabytes. False with errno set (EINVAL: no regular file, EISDIR,
// EFBIG: larger than limit), bytes then empty.
bool readRegularFile(const char* path, std::size_t limit, std::string* bytes);

// 0 when fd is open on a regular file of at most limit bytes (its size then in size), else the errno
// readRegularFile would fail with.
int checkRegularDescriptor(int fd, std::size_t limit, std::size_t* size);

// Reads the whole regular file open on fd, from its start, as readRegularFile does, and closes fd.
bool readRegularDescriptor(int fd, std::size_t limit, std::string* bytes);

// Opens a regular file for reading as readRegularFile does, for a caller that reads it in pieces:
// the descriptor, its size in size; -1 with errno set when the file is none or larger than limit.
int openRegularFile(const char* path, std::size_t limit, std::size_t* size);

// The result of a save refused because a symbolic link on the way is one that another user planted
// in a shared directory; no errno has this value.
constexpr int linkNotFollowed = -1;

// Where a save of path goes: path, or the file its symbolic links lead to, also one yet to be made.
// A link is followed as the kernel's protected-links rule allows: in a sticky directory that others
// may write, only a link of the user's own or of the directory's owner. Returns 0 with target set,
// linkNotFollowed, or an errno.
int saveTarget(const std::string& path, std::string* target);

// Reads up to n bytes of fd from offset (the descriptor's position stays), again when a signal
// interrupts: the count, 0 at the end, -1 with errno set.
long readSome(int fd, char* buffer, std::size_t n, std::size_t offset);

// Replaces the file at path (the file a symbolic link names, as saveTarget finds it) with bytes: they go to a new file
// beside it, which is flushed to disk and renamed over the old one only when every byte is written,
// so a full disk or a crash leaves the old file whole. The new file takes the old one's permission
// bits (and, where this process may give it, its owner). When the directory cannot take a new file
// but the file itself may be written, the file is rewritten in place instead, and only once the whole
// content is sure to fit (its growth reserved on the disk, the file-size limit checked): a content
// that would not fit leaves the old bytes as they were (ENOSPC, EFBIG). A temporary left behind by a
// process that was killed mid-way is removed by the next replacement of the same file.
// Returns 0, linkNotFollowed (nothing written), or the errno of the failure; the temporary is gone
// either way. A FileReplacement written in one piece.
int replaceFileWith(const std::string& path, const std::string& bytes);

// replaceFileWith for a content that comes in pieces, so that it is never held whole: open with the
// content's size, write the pieces in order, commit. Until the commit the old file is as it was;
// abandoning (or dropping the object uncommitted) removes the new file. In place, the size given to
// open is what is reserved and checked before a byte is touched, and each write goes straight into
// the old file: a writer that may fail between pieces must get what it needs (memory, say) first.
class FileReplacement {
 public:
  FileReplacement() = default;
  ~FileReplacement() { abandon(); }
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // 0, linkNotFollowed (nothing opened, nothing written), or the errno of the failure.
  int open(const std::string& path, std::uint64_t size);
  // 0 or the errno of the failure; the replacement is then to be abandoned.
  int write(const char* bytes, std::size_t n);
  // Puts the file in place: flushed to disk, renamed over the old one (in place: cut to the bytes
  // written). 0 or the errno of the failure, the old file then whole (in place: as far as written).
  int commit();
  void abandon();

 private:
  int fd_ = -1;
  std::string temporary_;  // the new file's name; empty when the old file is rewritten in place
  std::string target_;
  std::uint64_t written_ = 0;
};

// 0 when the directory of path takes a new file beside it (one is made and removed again), else the
// errno of the failure.
int probeNewFileBeside(const std::string& path);

// Tests only: from the n-th write from now (1 = the next) every write of a replacement fails as a
// full disk would; 0 disarms.
void failFileWritesForTest(unsigned n);
// Tests only: from the n-th readSome from now (1 = the next) every read fails as a failing disk
// would (EIO); 0 disarms.
void failFileReadsForTest(unsigned n);
