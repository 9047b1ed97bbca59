#include "platform/IProfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/IException.h"

namespace {

std::atomic<bool> writeFailureArmed{false};
std::atomic<unsigned> writesBeforeFailure{0};

bool takeInjectedWriteFailure() {
  if (!writeFailureArmed.load()) return false;
  unsigned n = writesBeforeFailure.load();
  while (n != 0) {
    if (writesBeforeFailure.compare_exchange_weak(n, n - 1)) return false;
  }
  return true;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string systemError(int error) { return std::strerror(error); }

// Names are kept to printable ASCII: other programs reading the file expect nothing else.
bool isPrintableName(const std::string& name) {
  if (name.empty() || name.size() > maxProfileNameLength) return false;
  for (unsigned char c : name) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A new file beside target, opened for writing; -1 with errno set when none can be made.
int createBeside(const std::string& target, std::string* name) {
  static std::atomic<unsigned> serial{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    *name = target + ".new-" + std::to_string(getpid()) + "-" + std::to_string(serial++);
    const int fd = open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

bool writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    if (takeInjectedWriteFailure()) {
      errno = ENOSPC;
      return false;
    }
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

void failProfileWritesForTest(unsigned n) {
  writesBeforeFailure.store(n == 0 ? 0 : n - 1);
  writeFailureArmed.store(n != 0);
}

IProfile::IProfile(const IString& path) : path_(path), target_(path.str()) {
  if (path_.isEmpty()) raise("cannot be opened: the file name is empty");
  // Writes replace the file a link names, not the link.
  struct stat link;
  if (lstat(target_.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    if (char* real = realpath(target_.c_str(), nullptr)) {
      target_ = real;
      std::free(real);
    }
  }

  // O_NONBLOCK: opening a fifo must not hang; it is refused below as no file.
  const int fd = open(target_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    const int error = errno;
    if (error != ENOENT) raise("cannot be opened: " + systemError(error));
    // A new profile: make sure now that its directory can take it, then write it on the first write.
    std::string probe;
    const int probeFd = createBeside(target_, &probe);
    if (probeFd < 0) raise("cannot be created: " + systemError(errno));
    close(probeFd);
    unlink(probe.c_str());
    return;
  }

  struct stat st;
  std::string bytes;
  int error = 0;
  if (fstat(fd, &st) != 0) {
    error = errno;
  } else if (!S_ISREG(st.st_mode)) {
    close(fd);
    raise("cannot be opened: it is not a file");
  } else if (static_cast<unsigned long long>(st.st_size) > maxProfileFileSize) {
    close(fd);
    raise("is not a readable profile: it is larger than a profile can be");
  } else {
    char buffer[65536];
    for (;;) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) error = errno;
      if (n <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(n));
      if (bytes.size() > maxProfileFileSize) break;  // grew while being read; decoding refuses it
    }
  }
  close(fd);
  if (error != 0) raise("cannot be read: " + systemError(error));

  DecodedProfile decoded = decodeProfile(bytes);
  if (!decoded.readable) raise("is not a readable profile: " + decoded.fault);
  content_ = std::move(decoded.content);
}

IProfile::~IProfile() = default;

IProfile& IProfile::setDefaultApplicationName(const IString& name) {
  defaultApplication_ = name;
  return *this;
}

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
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(entry->value[i]);
  return static_cast<std::int32_t>(v);
}

IString IProfile::elementWithKey(const IString& key) const { return IString(find(key)->value); }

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
  // A file that may not be written stays as it is, although its directory would let a rename
  // replace it.
  struct stat old;
  const bool exists = stat(target_.c_str(), &old) == 0;
  if (exists) {
    const int fd = open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) raise("cannot be written: " + systemError(errno));
    close(fd);
  }

  std::string temporary;
  const int fd = createBeside(target_, &temporary);
  if (fd < 0) raise("cannot be written: " + systemError(errno));
  if (exists) fchmod(fd, old.st_mode & 07777);
  const bool written = writeAll(fd, bytes) && fsync(fd) == 0;
  const int error = errno;
  if (close(fd) != 0 && written) {
    const int closeError = errno;
    unlink(temporary.c_str());
    raise("cannot be written: " + systemError(closeError));
  }
  if (!written) {
    unlink(temporary.c_str());
    raise("cannot be written: " + systemError(error));
  }
  if (rename(temporary.c_str(), target_.c_str()) != 0) {
    const int renameError = errno;
    unlink(temporary.c_str());
    raise("cannot be written: " + systemError(renameError));
  }
  // The rename itself reaches the disk with the directory.
  const int dir = open(directoryOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
}

void IProfile::raise(const std::string& what) const {
  throw IException("The profile " + quoted(path_.str()) + " " + what + ".");
}
