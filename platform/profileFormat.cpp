/*
 * Turns profile bytes into applications with their keys, and back. Decoding checks the fixed
 * header with a throwaway reader, then follows two nested chains of file offsets, applications and
 * under each its keys, while a second reader checks bounds, marks visited records and adds up the
 * text it copies. A failed check throws an internal exception that decodeProfile turns into a
 * fault text, so a partly filled list never gets out. Encoding works out sizes ahead of the bytes,
 * because records hold absolute offsets to data written after them, and then appends everything in
 * one pass.
 */
#include "platform/profileFormat.h"

#include <cstdint>
#include <cstring>
#include <unordered_set>

namespace {

constexpr std::uint32_t signature = 0xFFFFFFFFu;
constexpr std::size_t headerSize = 20;
constexpr std::size_t appRecordSize = 20;
constexpr std::size_t keyRecordSize = 24;

// Thrown by the checks below and caught in decodeProfile, which copies the text into its result.
struct Refused {
  std::string fault;
};

// Bytes are read one by one: records are packed and may start at odd offsets.
class Reader {
 public:
  // end is the profile's own length, not the buffer's; records, names and values are checked
  // against it. With 0, as in the header check, only the raw u16 and u32 reads are of use.
  Reader(std::string_view bytes, std::uint32_t end) : bytes_(bytes), end_(end), claimed_(end, false) {}

  // Low byte first: 0x18 0x00 gives 24. There is no bounds check here or in u32; the caller must
  // have claimed the record or checked the header size before.
  std::uint16_t u16(std::uint64_t at) const { return static_cast<std::uint16_t>(byte(at) | (byte(at + 1) << 8)); }
  std::uint32_t u32(std::uint64_t at) const {
    return static_cast<std::uint32_t>(byte(at)) | (static_cast<std::uint32_t>(byte(at + 1)) << 8) |
           (static_cast<std::uint32_t>(byte(at + 2)) << 16) | (static_cast<std::uint32_t>(byte(at + 3)) << 24);
  }

  // Marks a record's bytes as read. Meeting a byte twice means a loop, a shared record or two records
  // that overlap; each of them is corruption, and refusing it bounds the walk by the file's size.
  void claimRecord(std::uint32_t offset, std::size_t size, const char* what) {
    // The sum is made in 64 bits: in 32 bits an offset of 0xFFFFFFF8 plus 20 would wrap to 12 and
    // pass.
    if (offset < headerSize || std::uint64_t{offset} + size > end_) {
      throw Refused{std::string(what) + " lies outside the file"};
    }
    for (std::size_t i = offset; i < offset + size; ++i) {
      if (claimed_[i]) throw Refused{std::string(what) + " is reached twice or overlaps another record"};
      claimed_[i] = true;
    }
  }

  // The name whose two length copies start at lengthAt and whose offset is at offsetAt.
  std::string name(std::uint64_t lengthAt, std::uint64_t offsetAt, const char* what) {
    const std::uint16_t length = u16(lengthAt);
    if (length != u16(lengthAt + 2)) throw Refused{std::string("the length copies of ") + what + " differ"};
    // The length counts the NUL, so 1 would be an empty name; "A" is stored with length 2.
    if (length < 2) throw Refused{std::string(what) + " is empty"};
    const std::uint32_t offset = u32(offsetAt);
    if (offset < headerSize || std::uint64_t{offset} + length > end_) {
      throw Refused{std::string(what) + " lies outside the data"};
    }
    account(length);
    const char* text = bytes_.data() + offset;
    // The last byte must be NUL and no earlier one may be, so the returned name has the same
    // length by count and by NUL.
    if (text[length - 1] != '\0' || std::memchr(text, '\0', length - 1) != nullptr) {
      throw Refused{std::string(what) + " is not ended by its NUL"};
    }
    return std::string(text, length - 1);
  }

  // Unlike a name, a value may be empty and may hold any byte, NUL included. With length 0 the
  // offset is not looked at, so anything may stand there.
  std::string value(std::uint64_t lengthAt, std::uint64_t offsetAt) {
    const std::uint16_t length = u16(lengthAt);
    if (length != u16(lengthAt + 2)) throw Refused{"the length copies of a value differ"};
    if (length == 0) return std::string();
    const std::uint32_t offset = u32(offsetAt);
    if (offset < headerSize || std::uint64_t{offset} + length > end_) {
      throw Refused{"a value lies outside the data"};
    }
    account(length);
    return std::string(bytes_.data() + offset, length);
  }

 private:
  unsigned byte(std::uint64_t at) const { return static_cast<unsigned char>(bytes_[at]); }

  // A file stores each name and value once, so together they are smaller than the file. Names or
  // values that share bytes could otherwise make a small file decode into gigabytes.
  void account(std::size_t length) {
    // Duplicates that are dropped later count too. In a file of 100 bytes, two names of 60 bytes
    // add up to 120 and must overlap, so the second is refused.
    nameAndValueBytes_ += length;
    if (nameAndValueBytes_ > end_) throw Refused{"names or values share their bytes"};
  }

  std::string_view bytes_;
  std::uint32_t end_;
  std::vector<bool> claimed_;
  std::uint64_t nameAndValueBytes_ = 0;
};

ProfileContent decodeContent(std::string_view bytes) {
  if (bytes.size() < headerSize) throw Refused{"it is shorter than a profile header"};
  if (bytes.size() > maxProfileFileSize) throw Refused{"it is larger than a profile can be"};
  // The profile's length is not known yet, so this reader serves only for header fields; the size
  // check above makes offsets 0 to 19 readable.
  Reader pre(bytes, 0);
  if (pre.u32(0) != signature) throw Refused{"it does not begin with the profile signature"};
  const std::uint32_t fileLength = pre.u32(8);
  if (fileLength > bytes.size()) throw Refused{"it is cut short"};
  if (fileLength < headerSize) throw Refused{"its length field is smaller than its header"};
  // Bytes beyond fileLength are not part of the profile.
  Reader in(bytes, fileLength);

  ProfileContent content;
  std::unordered_set<std::string> appNames;
  // Header offset 4 holds the first application record; a link of 0 ends this chain and the key
  // chain alike.
  for (std::uint32_t app = in.u32(4); app != 0;) {
    in.claimRecord(app, appRecordSize, "an application record");
    const std::uint32_t nextApp = in.u32(app);
    ProfileApplication application{in.name(app + 12, app + 16, "an application name"), {}};
    // A repeated application is still walked to its end, so its records and texts get the same
    // checks, but its keys are not kept. A first one without keys takes the name as well.
    const bool first = appNames.insert(application.name).second;
    std::unordered_set<std::string> keyNames;
    for (std::uint32_t key = in.u32(app + 4); key != 0;) {
      in.claimRecord(key, keyRecordSize, "a key record");
      const std::uint32_t nextKey = in.u32(key);
      ProfileKey entry{in.name(key + 8, key + 12, "a key name"), in.value(key + 16, key + 20)};
      if (first && keyNames.insert(entry.name).second) application.keys.push_back(std::move(entry));
      key = nextKey;
    }
    if (first && !application.keys.empty()) content.push_back(std::move(application));
    app = nextApp;
  }
  return content;
}

// Keeps only the low 16 bits: a length of 65536 would be stored as 0, hence the length limits on
// names and values.
void put16(std::string& out, std::size_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

void put32(std::string& out, std::size_t v) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((v >> shift) & 0xFF);
}

std::size_t keySize(const ProfileKey& key) { return keyRecordSize + key.name.size() + 1 + key.value.size(); }

// Application "A" with the one key "B" and the value "xy" takes 20 + 2 + 24 + 2 + 2 = 50 bytes, so
// its file has 70.
std::size_t applicationSize(const ProfileApplication& app) {
  std::size_t size = appRecordSize + app.name.size() + 1;
  for (const ProfileKey& key : app.keys) size += keySize(key);
  return size;
}

}  // namespace

DecodedProfile decodeProfile(std::string_view bytes) {
  DecodedProfile result;
  try {
    result.content = decodeContent(bytes);
    result.readable = true;
  } catch (const Refused& refused) {
    result.fault = refused.fault;
  }
  return result;
}

std::string encodeProfile(const ProfileContent& content) {
  // Applications without keys are dropped before writing starts, so that the last one written is
  // known and its link can be 0.
  std::vector<const ProfileApplication*> apps;
  std::size_t total = headerSize;
  for (const ProfileApplication& app : content) {
    if (app.keys.empty()) continue;
    apps.push_back(&app);
    total += applicationSize(app);
  }

  std::string out;
  out.reserve(total);
  put32(out, signature);
  put32(out, apps.empty() ? 0 : headerSize);
  put32(out, total);
  put32(out, 0);
  put32(out, 0);
  for (std::size_t i = 0; i < apps.size(); ++i) {
    const ProfileApplication& app = *apps[i];
    const std::size_t at = out.size();
    const std::size_t nameLength = app.name.size() + 1;
    // In the 70-byte example the application record is at 20, its name at 40, the key record at
    // 42, the key's name at 66 and its value at 68. These offsets hold only while the sizes above
    // match what is appended below.
    put32(out, i + 1 < apps.size() ? at + applicationSize(app) : 0);
    put32(out, at + appRecordSize + nameLength);
    put32(out, 0);
    put16(out, nameLength);
    put16(out, nameLength);
    put32(out, at + appRecordSize);
    out.append(app.name.data(), app.name.size());
    out += '\0';
    for (std::size_t k = 0; k < app.keys.size(); ++k) {
      const ProfileKey& key = app.keys[k];
      const std::size_t keyAt = out.size();
      const std::size_t keyNameLength = key.name.size() + 1;
      put32(out, k + 1 < app.keys.size() ? keyAt + keySize(key) : 0);
      put32(out, 0);
      put16(out, keyNameLength);
      put16(out, keyNameLength);
      put32(out, keyAt + keyRecordSize);
      put16(out, key.value.size());
      put16(out, key.value.size());
      put32(out, keyAt + keyRecordSize + keyNameLength);
      out.append(key.name.data(), key.name.size());
      out += '\0';
      out.append(key.value);
    }
  }
  return out;
}
