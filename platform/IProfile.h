// IProfile: a private profile file of application names, keys and counted byte values.
//
// The file is read whole when the object is made; lookups answer from that copy. Every write
// replaces the file whole and atomically (a new file beside it, flushed to disk, renamed over the
// old one), so a crash or a full disk leaves either the old or the new profile, never a torn one,
// and each key is on disk when its write returns. A writable profile in a directory that takes no
// new file is rewritten in place instead, once the whole new profile is sure to fit: one that would
// not leaves the old file as it was. Applications and keys the program does not know
// are kept as they stand; a new key goes to the end of its application, a new application to the
// end of the file.
//
// A profile that does not exist yet is created by the first write, not by the constructor, so a
// profile that is opened and never written leaves no empty file behind.
#pragma once

#include <cstdint>

#include "platform/IString.h"
#include "platform/profileFormat.h"

class IProfile {
 public:
  // Opens the profile at path. Raises IException when the file exists but cannot be read or is not
  // a readable profile, when it does not exist and its directory cannot take a new file, and when
  // path is a link that saveTarget (platform/fileBytes.h) does not follow.
  explicit IProfile(const IString& path);
  ~IProfile();  // nothing stays open between calls: the file is read whole and written whole
  IProfile(const IProfile&) = delete;
  IProfile& operator=(const IProfile&) = delete;

  // The application that the key operations below use.
  IProfile& setDefaultApplicationName(const IString& name);

  // Stores value as 4 bytes, little-endian, replacing an earlier value.
  IProfile& addOrReplaceElementWithKey(const IString& key, std::int32_t value);
  // Stores the string's bytes without a terminating NUL; an empty string is a value of length 0.
  // A value longer than 65535 bytes is refused, never cut.
  IProfile& addOrReplaceElementWithKey(const IString& key, const IString& value);

  // Raise IException when the key is missing; integerWithKey also when the value is not 4 bytes.
  std::int32_t integerWithKey(const IString& key) const;
  IString elementWithKey(const IString& key) const;

 private:
  const ProfileKey* find(const IString& key) const;
  void checkName(const IString& name, const char* what) const;
  void replaceFile(const std::string& bytes) const;
  [[noreturn]] void raise(const std::string& what) const;

  IString path_;
  std::string target_;  // where reads and writes go: the file a symbolic link names, else path_
  IString defaultApplication_;
  ProfileContent content_;
};

// Tests only: from the n-th profile write from now (1 = the next) every write fails as a full disk
// would, leaving the file as it was; 0 disarms.
void failProfileWritesForTest(unsigned n);
