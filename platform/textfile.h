// Text-mode file streams with OS/2's line ends: reading turns CR LF into "\n" (a lone CR stays),
// writing turns "\n" into CR LF. Bytes are never decoded.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/fileIdentity.h"

struct TextFile;

// The size of a writing stream's buffer: writes reach the file in pieces of this size.
constexpr std::size_t textBufferSize = 64 * 1024;

// mode "r": read an existing file; mode "w": create or empty the file for writing.
// "w" never follows a symbolic link at the last component: a link there makes the open fail.
// Both take regular files only: a fifo, a device or a directory is refused at once instead of
// blocking the open or the reads. Returns null on failure (errno tells why).
TextFile* textOpen(const char* path, const char* mode);
// As textOpen, with a relative path taken from the open directory descriptor directory.
TextFile* textOpenIn(int directory, const char* path, const char* mode);
// A stream on an open descriptor of a regular file, which it then owns; null (the descriptor closed)
// on failure.
TextFile* textOpenDescriptor(int descriptor, bool writing);

// Reads the next text into buffer (size at least 2), CR LF turned into "\n": as much as one read of
// the file gives, at most size bytes. Returns the count, 0 at the end of the file or on a read error.
// A read never waits: a file with nothing to give at once has ended.
std::size_t textRead(TextFile* file, char* buffer, std::size_t size);
// The file the stream is open on.
FileIdentity textIdentity(const TextFile* file);
// What the file's status said when the stream was opened.
struct FileStatusAtOpen {
  std::uint64_t size;
  std::uint64_t blocks;  // of 512 bytes
  std::int64_t modified;  // seconds since the epoch
  bool ownerMayWrite;
  FileIdentity identity;
};
FileStatusAtOpen textStatusAtOpen(const TextFile* file);
// Writing: 0 while every write has reached the file, else the errno of the first that did not.
int textError(const TextFile* file);
// Writing: the file may grow to at most limit bytes; a write past it writes what fits and then fails
// as a file-size limit makes it fail (EFBIG).
void textLimitSize(TextFile* file, std::uint64_t limit);

// printf into the stream; returns the number of bytes of text (before CR LF expansion) or -1.
int textPrintf(TextFile* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Writes text as it stands (no format); returns 0 or -1.
int textPuts(TextFile* file, const char* text);
// Writes count bytes of text (NUL bytes too); returns 0 or -1.
int textWrite(TextFile* file, const char* text, std::size_t count);

int textFlush(TextFile* file);
// Flushes, closes and frees the stream; returns 0 or -1.
int textClose(TextFile* file);

// remove()'s contract: 0 when the file is gone.
int removeFile(const char* path);
