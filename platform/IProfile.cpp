/*
 * Keeps a whole profile in memory and mirrors each change to disk. Construction settles the real
 * target of the path, reads it and decodes it into content_; a missing file leaves content_ empty.
 * Lookups go through find, which reads content_ alone, while a store builds a changed copy,
 * encodes it, replaces the file and only then adopts the copy. A default application name must be
 * set before a key is stored or looked up. Failures leave through raise as an IException.
 */
#include "platform/IProfile.h"

#include <cerrno>
#include <cstring>

#include "platform/IException.h"
#include "platform/fileBytes.h"

namespace {

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string systemError(int error) { return std::strerror(error); }

const char* const linkRefused =
    "is a link that another user made in a shared directory: it is not followed, and nothing was written";

// Names are kept to printable ASCII: other programs reading the file expect nothing else.
bool isPrintableName(const std::string& name) {
  if (name.empty() || name.size() > maxProfileNameLength) return false;
  for (unsigned char c : name) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

}  // namespace

void failProfileWritesForTest(unsigned n) { failFileWritesForTest(n); }

IProfile::IProfile(const IString& path) : path_(path), target_(path.str()) {
  if (path_.isEmpty()) raise("cannot be opened: the file name is empty");
  // Reads and writes go to the file a link names, not the link.
  if (const int error = saveTarget(path_.str(), &target_)) {
    if (error == linkNotFollowed) raise(linkRefused);
    raise("cannot be opened: " + systemError(error));
  }

  std::string bytes;
  if (!readRegularFile(target_.c_str(), maxProfileFileSize, &bytes)) {
    // errno is saved before anything else runs, since building a message or another library call
    // could overwrite it.
    const int error = errno;
    if (error == EINVAL || error == EISDIR) raise("cannot be opened: it is not a file");
    if (error == EFBIG) raise("is not a readable profile: it is larger than a profile can be");
    if (error != ENOENT) raise("cannot be read: " + systemError(error));
    // A new profile: make sure now that its directory can take it, then write it on the first write.
    if (const int probeError = probeNewFileBeside(target_)) raise("cannot be created: " + systemError(probeError));
    return;
  }

  DecodedProfile decoded = decodeProfile(bytes);
  if (!decoded.readable) raise("is not a readable profile: " + decoded.fault);
  content_ = std::move(decoded.content);
}

IProfile::~IProfile() = default;

// The name is not checked here: an empty or unprintable one raises at the next store or lookup.
IProfile& IProfile::setDefaultApplicationName(const IString& name) {
  defaultApplication_ = name;
  return *this;
}

// Shifting an unsigned copy fixes the byte order whatever the machine's own: -2 becomes FE FF FF
// FF. The explicit length 4 matters because 1 becomes 01 00 00 00, which would end at its first
// zero byte if taken as a C string.
IProfile& IProfile::addOrReplaceElementWithKey(const IString& key, std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  const char bytes[4] = {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                         static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
  return addOrReplaceElementWithKey(key, IString(bytes, 4));
}

IProfile& IProfile::addOrReplaceElementWithKey(const IString& key, const IString& value) {
  checkName(defaultApplication_, "application name");
  checkName(key, "key name");
  if (value.size() > maxProfileValueLength) {
    raise("cannot hold key " + quoted(key.str()) + ": its value has " + std::to_string(value.size()) +
          " bytes, at most " + std::to_string(maxProfileValueLength) + " fit");
  }

  // All edits go to a copy, so a raise further down leaves content_ matching what was last read or
  // stored.
  ProfileContent next = content_;
  ProfileApplication* app = nullptr;
  for (ProfileApplication& a : next) {
    if (a.name == defaultApplication_.str()) app = &a;
  }
  if (!app) app = &next.emplace_back(ProfileApplication{defaultApplication_.str(), {}});
  ProfileKey* entry = nullptr;
  for (ProfileKey& k : app->keys) {
    if (k.name == key.str()) entry = &k;
  }
  if (entry) {
    // Overwriting in place keeps the key's position in its application.
    entry->value = value.str();
  } else {
    app->keys.push_back(ProfileKey{key.str(), value.str()});
  }

  const std::string bytes = encodeProfile(next);
  // Never write a profile that this reader would refuse afterwards.
  if (bytes.size() > maxProfileFileSize) {
    raise("cannot hold key " + quoted(key.str()) + ": the profile would grow beyond " +
          std::to_string(maxProfileFileSize) + " bytes");
  }
  // The file comes first: when this raises, the line below is not reached and lookups still give
  // the old value.
  replaceFile(bytes);
  content_ = std::move(next);
  return *this;
}

std::int32_t IProfile::integerWithKey(const IString& key) const {
  const ProfileKey* entry = find(key);
  if (entry->value.size() != 4) {
    raise("holds key " + quoted(key.str()) + " under " + quoted(defaultApplication_.str()) +
          ", but not as a 4-byte integer");
  }
  std::uint32_t v = 0;
  // Starts at the highest byte, so FE FF FF FF gives 0xFFFFFFFE, which is -2. The cast to unsigned
  // char keeps a byte such as FE from being sign-extended and setting the bits above it.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(entry->value[i]);
  return static_cast<std::int32_t>(v);
}

IString IProfile::elementWithKey(const IString& key) const { return IString(find(key)->value); }

// Never returns null, so callers use the result unchecked. The pointer leads into content_ and
// must not be kept across a store, which replaces content_.
const ProfileKey* IProfile::find(const IString& key) const {
  checkName(defaultApplication_, "application name");
  for (const ProfileApplication& app : content_) {
    if (app.name != defaultApplication_.str()) continue;
    for (const ProfileKey& k : app.keys) {
      if (k.name == key.str()) return &k;
    }
  }
  raise("holds no key " + quoted(key.str()) + " under " + quoted(defaultApplication_.str()));
}

void IProfile::checkName(const IString& name, const char* what) const {
  if (name.isEmpty()) raise(std::string("cannot be used without an ") + what);
  if (!isPrintableName(name.str())) raise(std::string("cannot take the ") + what + " " + quoted(name.str()));
}

void IProfile::replaceFile(const std::string& bytes) const {
  if (const int error = replaceFileWith(target_, bytes)) {
    raise(error == linkNotFollowed ? std::string(linkRefused) : "cannot be written: " + systemError(error));
  }
}

// Takes the middle of a sentence, so callers pass a predicate without a full stop. The message
// names the path as the caller gave it, not the link's target.
void IProfile::raise(const std::string& what) const {
  throw IException("The profile " + quoted(path_.str()) + " " + what + ".");
}
