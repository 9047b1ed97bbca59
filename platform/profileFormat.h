// The binary layout of a private profile file: a header, a linked list of applications, and for each
// application a linked list of keys with counted byte values. Pure byte work; no file access here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct ProfileKey {
  std::string name;   // without its NUL
  std::string value;  // raw bytes, at most maxProfileValueLength
  friend bool operator==(const ProfileKey&, const ProfileKey&) = default;
};

struct ProfileApplication {
  std::string name;
  std::vector<ProfileKey> keys;  // in file order
  friend bool operator==(const ProfileApplication&, const ProfileApplication&) = default;
};

// Applications in file order. Encoded files hold only applications that have keys.
using ProfileContent = std::vector<ProfileApplication>;

constexpr std::size_t maxProfileValueLength = 65535;  // the value length field is 16 bits
constexpr std::size_t maxProfileNameLength = 65534;   // the name length field counts the NUL too
// A private profile is kilobytes; anything larger is refused whole rather than read.
constexpr std::size_t maxProfileFileSize = 4u << 20;

struct DecodedProfile {
  bool readable = false;
  ProfileContent content;  // empty unless readable
  std::string fault;       // why the bytes are not a readable profile
};

// Reads a whole file. Any failed check refuses the file as a whole: no partial content. Of two
// applications (or two keys of one application) with the same name the first counts.
DecodedProfile decodeProfile(std::string_view bytes);

// The file for content, laid out header, then each application with its name and, for each of its
// keys, the key record, its name and its value; no gaps. Applications without keys are left out.
// Names must be non-empty without NUL, values at most maxProfileValueLength bytes (the caller checks).
std::string encodeProfile(const ProfileContent& content);
