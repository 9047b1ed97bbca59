#include "platform/textfile.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/descriptorWrite.h"

// A 0x1A byte is an ordinary character: a Linux file ends where its bytes end.

struct TextFile {
  int fd = -1;
  bool writing = false;
  bool atEnd = false;  // reading: the file gave its last byte or failed
  bool failed = false;
  bool heldCr = false;  // reading: the last byte read was a CR whose partner is not read yet
  std::size_t length = 0;  // writing: bytes in buf still to write
  int error = 0;  // writing: the errno of the first write that failed
  std::uint64_t sizeAtOpen = 0;  // reading: the file's size when it was opened
  bool sizeShown = true;  // reading: false for a kernel file, whose size says nothing of its text
  std::uint64_t bytesRead = 0;  // reading: the file's bytes read so far
  std::uint64_t bytesWritten = 0;  // writing: the bytes that reached the file
  std::uint64_t sizeLimit = UINT64_MAX;  // writing: the most the file may take
  FileIdentity identity;
  std::uint64_t blocks = 0;
  std::int64_t modified = 0;
  bool ownerMayWrite = false;
  char buf[textBufferSize];
};

namespace {

// One closed stream is kept for the next open: a search opens one file after another.
std::atomic<TextFile*> spareStream{nullptr};

TextFile* newStream() {
  TextFile* file = spareStream.exchange(nullptr);
  if (file == nullptr) return new (std::nothrow) TextFile;
  // The buffer's old bytes stay; nothing reads them before they are overwritten.
  file->atEnd = file->failed = file->heldCr = false;
  file->length = 0;
  file->error = 0;
  file->bytesRead = 0;
  file->bytesWritten = 0;
  file->sizeLimit = UINT64_MAX;
  return file;
}

void releaseStream(TextFile* file) {
  TextFile* expected = nullptr;
  if (!spareStream.compare_exchange_strong(expected, file)) delete file;
}

// Turns every CR LF in buf[0, length) into "\n", in place. A CR as the last byte is held back: its
// LF may come with the next read.
std::size_t translateCrLf(char* buf, std::size_t length, bool* heldCr) {
  char* read = buf;
  char* write = buf;
  char* const end = buf + length;
  *heldCr = false;
  for (;;) {
    char* cr = static_cast<char*>(std::memchr(read, '\r', static_cast<std::size_t>(end - read)));
    char* const runEnd = cr != nullptr ? cr : end;
    if (write != read) std::memmove(write, read, static_cast<std::size_t>(runEnd - read));
    write += runEnd - read;
    if (cr == nullptr) break;
    if (cr + 1 == end) {
      *heldCr = true;
      break;
    }
    if (cr[1] == '\n') {
      *write++ = '\n';
      read = cr + 2;
    } else {
      *write++ = '\r';
      read = cr + 1;
    }
  }
  return static_cast<std::size_t>(write - buf);
}

// Reads the next translated text into dest (capacity at least 2): as much as one read of the file
// gives, CR LF as "\n", a CR at the end held back for the next call. 0 when none is left.
std::size_t readTranslated(TextFile* file, char* dest, std::size_t capacity) {
  for (;;) {
    if (file->atEnd) return 0;
    const std::size_t held = file->heldCr ? 1 : 0;
    if (held != 0) dest[0] = '\r';
    // A file is read no further than the size it had when opened: a file that another program
    // appends to while it is read (such as another search's report) ends all the same.
    std::size_t wanted = capacity - held;
    if (file->sizeShown) {
      const std::uint64_t left = file->sizeAtOpen - file->bytesRead;
      if (left < wanted) wanted = static_cast<std::size_t>(left);
    }
    ssize_t got = 0;
    while (wanted > 0 && (got = read(file->fd, dest + held, wanted)) < 0 && errno == EINTR) {
    }
    if (got <= 0) {
      // A CR held back at the end of the file is a lone CR. A read that would wait ends the file.
      file->atEnd = true;
      file->failed = got < 0 && errno != EAGAIN && errno != EWOULDBLOCK;
      file->heldCr = false;
      return held;
    }
    const std::size_t length = translateCrLf(dest, held + static_cast<std::size_t>(got), &file->heldCr);
    // A read that reaches the size the file had when opened is its end: the read that would only
    // say so is saved, one system call of each file searched. A kernel file is read until a read
    // gives nothing.
    file->bytesRead += static_cast<std::uint64_t>(got);
    if (file->sizeShown && file->bytesRead >= file->sizeAtOpen && !file->heldCr) {
      file->atEnd = true;
    }
    if (length != 0) return length;
  }
}

bool flushBuffer(TextFile* file) {
  if (file->length == 0 || file->failed) return !file->failed;
  const std::uint64_t room = file->sizeLimit - file->bytesWritten;
  const std::size_t fits = file->length < room ? file->length : static_cast<std::size_t>(room);
  if (!writeAll(file->fd, file->buf, fits)) {
    file->failed = true;
    file->error = errno;
  } else if (fits < file->length) {
    file->failed = true;
    file->error = EFBIG;
  }
  file->bytesWritten += fits;
  file->length = 0;
  return !file->failed;
}

void append(TextFile* file, const char* bytes, std::size_t count) {
  while (count > 0) {
    if (file->length == textBufferSize && !flushBuffer(file)) return;
    const std::size_t room = textBufferSize - file->length;
    const std::size_t part = count < room ? count : room;
    std::memcpy(file->buf + file->length, bytes, part);
    file->length += part;
    bytes += part;
    count -= part;
  }
}

// Writes count bytes with every "\n" as CR LF; false once the stream has failed.
bool writeText(TextFile* file, const char* text, std::size_t count) {
  if (file == nullptr || !file->writing) {
    errno = EBADF;
    return false;
  }
  while (count > 0 && !file->failed) {
    const char* newline = static_cast<const char*>(std::memchr(text, '\n', count));
    const std::size_t run = newline != nullptr ? static_cast<std::size_t>(newline - text) : count;
    append(file, text, run);
    if (newline == nullptr) break;
    append(file, "\r\n", 2);
    text += run + 1;
    count -= run + 1;
  }
  return !file->failed;
}

// A file of the kernel's own file systems, which shows a size of 0 whatever text it gives.
bool isKernelFile(int fd) {
  struct statfs system;
  if (fstatfs(fd, &system) != 0) return false;
  switch (static_cast<unsigned long>(system.f_type)) {
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case PSTOREFS_MAGIC:
    case EFIVARFS_MAGIC:
    case FUSE_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

}  // namespace

TextFile* textOpen(const char* path, const char* mode) { return textOpenIn(AT_FDCWD, path, mode); }

TextFile* textOpenIn(int directory, const char* path, const char* mode) {
  int flags;
  if (std::strcmp(mode, "r") == 0) {
    flags = O_RDONLY | O_CLOEXEC;
  } else if (std::strcmp(mode, "w") == 0) {
    flags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC;
  } else {
    errno = EINVAL;
    return nullptr;
  }
  // O_NONBLOCK: opening a fifo would wait for its other end, and a read of a file such as the
  // kernel's message log would wait for new data. A reader keeps it; a writer clears it.
  const int fd = openat(directory, path, flags | O_NONBLOCK, 0666);
  if (fd < 0) return nullptr;
  return textOpenDescriptor(fd, (flags & O_WRONLY) != 0);
}

TextFile* textOpenDescriptor(int fd, bool writing) {
  struct stat status;
  int error = 0;
  if (fstat(fd, &status) != 0) {
    error = errno;
  } else if (!S_ISREG(status.st_mode)) {
    error = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
  } else if (writing && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    error = errno;
  }
  TextFile* file = error == 0 ? newStream() : nullptr;
  if (file == nullptr) {
    if (error == 0) error = ENOMEM;
    close(fd);
    errno = error;
    return nullptr;
  }
  file->fd = fd;
  file->writing = writing;
  file->sizeAtOpen = static_cast<std::uint64_t>(status.st_size);
  file->sizeShown = writing || status.st_size > 0 || !isKernelFile(fd);
  file->identity = {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino), true};
  file->blocks = static_cast<std::uint64_t>(status.st_blocks);
  file->modified = static_cast<std::int64_t>(status.st_mtim.tv_sec);
  file->ownerMayWrite = (status.st_mode & S_IWUSR) != 0;
  return file;
}

std::size_t textRead(TextFile* file, char* buffer, std::size_t size) {
  if (file == nullptr || file->writing || size < 2) {
    errno = EBADF;
    return 0;
  }
  return readTranslated(file, buffer, size);
}

int textWrite(TextFile* file, const char* text, std::size_t count) { return writeText(file, text, count) ? 0 : -1; }

int textPrintf(TextFile* file, const char* format, ...) {
  // Every report line fits here; a longer text goes through the heap.
  char local[8192];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(local, sizeof local, format, args);
  va_end(args);
  const char* text = local;
  char* heap = nullptr;
  if (length >= 0 && static_cast<std::size_t>(length) >= sizeof local) {
    heap = static_cast<char*>(std::malloc(static_cast<std::size_t>(length) + 1));
    if (heap != nullptr) std::vsnprintf(heap, static_cast<std::size_t>(length) + 1, format, again);
    text = heap;
  }
  va_end(again);
  const bool written = length >= 0 && text != nullptr && writeText(file, text, static_cast<std::size_t>(length));
  std::free(heap);
  return written ? length : -1;
}

int textPuts(TextFile* file, const char* text) { return writeText(file, text, std::strlen(text)) ? 0 : -1; }

int textFlush(TextFile* file) {
  if (file == nullptr) {
    errno = EBADF;
    return -1;
  }
  if (!file->writing) return 0;
  return flushBuffer(file) ? 0 : -1;
}

int textClose(TextFile* file) {
  if (file == nullptr) {
    errno = EBADF;
    return -1;
  }
  bool ok = !file->writing || flushBuffer(file);
  if (close(file->fd) != 0) {
    if (ok && file->writing) file->error = errno;
    ok = false;
  }
  releaseStream(file);
  return ok ? 0 : -1;
}

FileIdentity textIdentity(const TextFile* file) { return file != nullptr ? file->identity : FileIdentity{}; }

FileStatusAtOpen textStatusAtOpen(const TextFile* file) {
  return FileStatusAtOpen{file->sizeAtOpen, file->blocks, file->modified, file->ownerMayWrite, file->identity};
}

int textError(const TextFile* file) {
  if (file == nullptr) return EBADF;
  return file->failed && file->writing ? file->error : 0;
}

void textLimitSize(TextFile* file, std::uint64_t limit) {
  if (file != nullptr && file->writing) file->sizeLimit = limit;
}

int removeFile(const char* path) { return std::remove(path); }
