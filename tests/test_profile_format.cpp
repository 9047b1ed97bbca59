// The private profile file: its byte layout both ways, refusing damaged files whole, keeping what the
// program does not know, and the file handling of IProfile (atomic replacement, failures named).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/IException.h"
#include "platform/IProfile.h"
#include "platform/profileFormat.h"
#include "support/fixtures.h"

namespace {

// Characters that are not hex digits are skipped, so the blanks in the table do not matter. The
// digits are then taken in pairs, and an odd last one would be dropped.
std::string fromHex(const char* hex) {
  std::string bytes;
  std::string digits;
  for (const char* p = hex; *p; ++p) {
    if (std::isxdigit(static_cast<unsigned char>(*p))) digits += *p;
  }
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

// One application "APP": "k1" = 7 as a 4-byte integer, "s" = "ab" without NUL.
const std::string example = fromHex(
    "FF FF FF FF 14 00 00 00 67 00 00 00 00 00 00 00"
    "00 00 00 00 00 00 00 00 2C 00 00 00 00 00 00 00"
    "04 00 04 00 28 00 00 00 41 50 50 00 4B 00 00 00"
    "00 00 00 00 03 00 03 00 44 00 00 00 04 00 04 00"
    "47 00 00 00 6B 31 00 07 00 00 00 00 00 00 00 00"
    "00 00 00 02 00 02 00 63 00 00 00 02 00 02 00 65"
    "00 00 00 73 00 61 62");

// The length is given because the literal contains NULs: built from the pointer alone, the string
// would end at the first one and hold 1 byte instead of 4.
const std::string seven("\x07\0\0\0", 4);
const ProfileContent exampleContent = {{"APP", {{"k1", seven}, {"s", "ab"}}}};

// Takes the bytes by value and returns the changed copy, so the shared example stays intact and
// calls can be nested to damage several places.
std::string withByte(std::string bytes, std::size_t at, unsigned char value) {
  bytes[at] = static_cast<char>(value);
  return bytes;
}

// Writes the number with its lowest byte first, as the format stores it: 60000, which is 0xEA60,
// becomes 60 EA 00 00. The caller must leave four bytes from at onwards.
std::string withU32(std::string bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

// Returns the text of the IException that step raises. Without one it records a failure and
// returns "", and an exception of another type passes through to gtest.
std::string expectRaises(const std::function<void()>& step) {
  try {
    step();
  } catch (const IException& e) {
    return e.text();
  }
  ADD_FAILURE() << "no IException";
  return "";
}

// Ten keys whose values all point at the first key's 60000 bytes: decoded naively, a file of 60 KB
// would give 600 KB of values (and a few MB of file could give gigabytes).
std::string sharedValues() {
  ProfileContent content = {{"A", {{"k0", std::string(60000, 'x')}}}};
  for (int i = 1; i <= 10; ++i) content[0].keys.push_back({"k" + std::to_string(i), "y"});
  std::string bytes = encodeProfile(content);
  // The header has 20 bytes, the application record 20, "A" with its NUL 2, the key record 24 and
  // "k0" with its NUL 3, so the first value begins at 69.
  const std::size_t firstValue = 20 + 20 + 2 + 24 + 3;
  for (int i = 1; i <= 10; ++i) {
    // Each of the keys k1 to k9 takes 28 bytes: 24 for the record, 3 for the name and 1 for "y".
    // Key 1 thus starts at 60069 and key 10 at 60321; the longer name of k10 moves nothing, as it
    // comes last.
    const std::size_t key = firstValue + 60000 + (i - 1) * (24 + 4);
    // Both 16-bit copies of the value's length are set to 60000 in one number, because copies that
    // differ would be refused for that reason and the sharing would go untested. The offset that
    // follows is then turned to the first value.
    bytes = withU32(withU32(bytes, key + 16, 60000u | (60000u << 16)), key + 20, firstValue);
  }
  return bytes;
}

// Comparing the whole list means that a leftover temporary file fails the check just as a missing
// profile does.
bool onlyFileIn(const std::string& dir, const std::string& name) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  return names == std::vector<std::string>{name};
}

}  // namespace

TEST(ProfileFormat, WritesAndReadsTheWorkedExampleByteForByte) {
  // Encoding is compared with fixed bytes and not just with what decodeProfile makes of them,
  // since a mistake made alike in both directions would cancel out.
  EXPECT_EQ(encodeProfile(exampleContent), example);

  const DecodedProfile decoded = decodeProfile(example);
  ASSERT_TRUE(decoded.readable) << decoded.fault;
  EXPECT_EQ(decoded.content, exampleContent);
}

TEST(ProfileFormat, RefusesEveryDamagedFileWhole) {
  struct Row {
    const char* name;
    std::string bytes;
  };
  // The example is 0x67 bytes long, and many rows miss by the least amount: a key record of 24
  // bytes at 0x50 would end at 0x68. The wrapping rows aim at 32-bit sums: a value of 2 bytes at
  // 0xFFFFFFFE would end at 0 and pass a plain comparison with the file's length. Links that point
  // back or at themselves would make a reader that follows them run for ever.
  const Row rows[] = {
      {"empty", ""},
      {"shorter than the header", example.substr(0, 19)},
      {"only the header", example.substr(0, 20)},
      {"cut inside the application record", example.substr(0, 0x20)},
      {"cut inside a key record", example.substr(0, 0x50)},
      {"cut by one byte", example.substr(0, 0x66)},
      {"wrong signature", withByte(example, 0, 0xFE)},
      {"length field larger than the file", withU32(example, 0x08, 0x68)},
      {"length field smaller than the header", withU32(example, 0x08, 0x13)},
      {"length field ending before the last value", withU32(example, 0x08, 0x66)},
      {"application record past the end", withU32(example, 0x04, 0x60)},
      {"application record inside the header", withU32(example, 0x04, 0x08)},
      {"key record past the end", withU32(example, 0x18, 0x50)},
      {"name past the end", withU32(example, 0x4B + 12, 0x66)},
      {"name offset wrapping around", withU32(example, 0x4B + 12, 0xFFFFFFFF)},
      {"value past the end", withU32(example, 0x4B + 20, 0x66)},
      {"value offset wrapping around", withU32(example, 0x4B + 20, 0xFFFFFFFE)},
      {"value inside the header", withU32(example, 0x4B + 20, 0x02)},
      {"name without its NUL", withByte(example, 0x2B, 'X')},
      {"name with a NUL inside", withByte(example, 0x29, 0)},
      {"empty name", withByte(withByte(example, 0x20, 1), 0x22, 1)},
      {"unequal name length copies", withByte(example, 0x22, 5)},
      {"unequal value length copies", withByte(example, 0x2C + 18, 3)},
      {"nextKey pointing back at an earlier key", withU32(example, 0x4B, 0x2C)},
      {"nextKey pointing at itself", withU32(example, 0x4B, 0x4B)},
      {"nextApp pointing at itself", withU32(example, 0x14, 0x14)},
      {"key record overlapping the application record", withU32(example, 0x18, 0x20)},
      {"values sharing their bytes", sharedValues()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const DecodedProfile decoded = decodeProfile(row.bytes);
    EXPECT_FALSE(decoded.readable);
    // Nothing of a damaged file is handed out, not even the records read before the damage, and
    // fault has to say what was found.
    EXPECT_TRUE(decoded.content.empty());
    EXPECT_FALSE(decoded.fault.empty());
  }
}

TEST(ProfileFormat, ReadsWhatOtherWritersProduce) {
  // The records begin at 0x14 for the application and 0x2C for the first key. The three numbers go
  // into fields that the reader ignores, so the content must come out unchanged.
  const std::string reservedSet = withU32(withU32(withU32(example, 0x0C, 1), 0x14 + 8, 2), 0x2C + 4, 3);
  struct Row {
    const char* name;
    std::string bytes;
    ProfileContent expected;
  };
  // Of two equal names the first counts. A later application of the same name is dropped whole, so
  // its key "j" is not merged into the first. The last row leads the chain to the record at 0x4B,
  // from there to 0x2C and then to the end, and the content comes out in the order of the chain.
  const Row rows[] = {
      {"reserved fields not zero", reservedSet, exampleContent},
      {"bytes after the length field's end", example + "junk", exampleContent},
      {"zero-length value", encodeProfile({{"APP", {{"e", ""}}}}), {{"APP", {{"e", ""}}}}},
      {"no applications", withU32(encodeProfile({}), 0x04, 0), {}},
      {"a later duplicate key",
       encodeProfile({{"APP", {{"k", "1"}, {"k", "2"}, {"m", "3"}}}}),
       {{"APP", {{"k", "1"}, {"m", "3"}}}}},
      {"a later duplicate application",
       encodeProfile({{"APP", {{"k", "1"}}}, {"B", {{"x", ""}}}, {"APP", {{"k", "2"}, {"j", "3"}}}}),
       {{"APP", {{"k", "1"}}}, {"B", {{"x", ""}}}}},
      {"records out of the usual order",
       // The same content with its key records swapped: offsets, not adjacency, count.
       withU32(withU32(withU32(example, 0x18, 0x4B), 0x4B, 0x2C), 0x2C, 0),
       {{"APP", {{"s", "ab"}, {"k1", seven}}}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const DecodedProfile decoded = decodeProfile(row.bytes);
    ASSERT_TRUE(decoded.readable) << decoded.fault;
    EXPECT_EQ(decoded.content, row.expected);
  }
}

TEST(Profile, CreatesANewFileOnlyWhenWrittenAndWritesTheLayoutExactly) {
  TempDir dir;
  const std::string path = dir / "p.ini";
  {
    // The inner block ends the profile's life before the directory is checked, so closing a
    // profile that was never written must not create the file either.
    IProfile profile(path.c_str());
    profile.setDefaultApplicationName("APP");
    EXPECT_FALSE(std::filesystem::exists(path)) << "opening alone leaves no empty file";
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

  IProfile profile(path.c_str());
  profile.setDefaultApplicationName("APP");
  profile.addOrReplaceElementWithKey("k1", 5);
  profile.addOrReplaceElementWithKey("s", "ab");
  profile.addOrReplaceElementWithKey("k1", 7);  // replaced where it stands
  // The file is read while the profile is still open, so each change has to reach the disk at
  // once. The equality also shows that the first value 5 leaves nothing behind and that k1 stays
  // before s.
  EXPECT_EQ(readFile(path), example);
  EXPECT_TRUE(onlyFileIn(dir.path(), "p.ini")) << "no temporary file stays behind";

  // A second object has to get the values from the file, as it knows nothing of what the first one
  // holds in memory.
  IProfile again(path.c_str());
  again.setDefaultApplicationName("APP");
  EXPECT_EQ(again.integerWithKey("k1"), 7);
  EXPECT_EQ(again.elementWithKey("s").str(), "ab");
}

TEST(Profile, KeepsUnknownApplicationsAndKeysAsTheyStand) {
  TempDir dir;
  const std::string path = dir / "p.ini";
  // The foreign application stands before and after the one that is changed, and its values
  // include a NUL, a byte above 127 and an empty value, which handling as text would lose.
  const ProfileContent before = {
      {"OTHER", {{"blob", std::string("\x00\xFF\x01", 3)}, {"empty", ""}}},
      {"APP", {{"unknown", "u"}, {"k1", seven}}},
      {"LAST", {{"z", "zz"}}},
  };
  const std::string original = encodeProfile(before);
  writeFile(path, original);

  IProfile profile(path.c_str());
  profile.setDefaultApplicationName("APP");
  profile.addOrReplaceElementWithKey("k1", 8);
  profile.addOrReplaceElementWithKey("new", "n");

  const std::string after = readFile(path);
  // The record with its name takes 20 + 6 bytes, "blob" 24 + 5 + 3 and "empty" 24 + 6, together
  // 88.
  const std::size_t otherBytes = 20 + 6 + (24 + 5 + 3) + (24 + 6);
  // The comparison starts behind the header, whose length field changes as the file grows. The
  // application's own offsets stay equal because it is the first one and keeps its size.
  EXPECT_EQ(after.substr(20, otherBytes), original.substr(20, otherBytes));
  const ProfileContent expected = {
      before[0],
      {"APP", {{"unknown", "u"}, {"k1", std::string("\x08\0\0\0", 4)}, {"new", "n"}}},
      before[2],
  };
  EXPECT_EQ(after, encodeProfile(expected));
}

TEST(Profile, ReadsIntegersAndStringsAndRaisesForWhatIsNotThere) {
  TempDir dir;
  const std::string path = dir / "p.ini";
  // "neg" is -2 as four bytes, lowest first. "short" and "empty" can be read as strings but have
  // the wrong size for an integer.
  writeFile(path,
            encodeProfile({{"APP", {{"neg", std::string("\xFE\xFF\xFF\xFF", 4)}, {"short", "abc"}, {"empty", ""}}},
                           {"B", {{"only", "b"}}}}));
  IProfile profile(path.c_str());
  profile.setDefaultApplicationName("APP");
  EXPECT_EQ(profile.integerWithKey("neg"), -2);
  EXPECT_EQ(profile.elementWithKey("empty").str(), "");
  EXPECT_EQ(profile.elementWithKey("short").str(), "abc");

  struct Row {
    const char* name;
    std::function<void()> step;
    std::string text;
  };
  const std::string file = "The profile \"" + path + "\" ";
  // Keys are looked up under the default application only, so "only", which stands under "B", is
  // missing here. An integer must have exactly 4 bytes: shorter values are neither padded nor read
  // as 0.
  const Row rows[] = {
      {"missing key", [&] { profile.integerWithKey("none"); }, file + "holds no key \"none\" under \"APP\"."},
      {"key of another application", [&] { profile.elementWithKey("only"); },
       file + "holds no key \"only\" under \"APP\"."},
      {"integer of 3 bytes", [&] { profile.integerWithKey("short"); },
       file + "holds key \"short\" under \"APP\", but not as a 4-byte integer."},
      {"integer of no bytes", [&] { profile.integerWithKey("empty"); },
       file + "holds key \"empty\" under \"APP\", but not as a 4-byte integer."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(expectRaises(row.step), row.text);
  }
}

TEST(Profile, RefusesWhatItCannotOpenOrRead) {
  TempDir dir;
  // 50 bytes are enough for the signature to be present, so the fault named is the missing rest
  // and not the beginning.
  writeFile(dir / "damaged.ini", example.substr(0, 50));
  writeFile(dir / "text.ini", "[VELDSPAR]\ncaseFlag=1\n");
  std::filesystem::create_directory(dir / "sub.ini");
  struct Row {
    const char* name;
    std::string path;
    std::string text;
  };
  const Row rows[] = {
      {"cut short", dir / "damaged.ini", "is not a readable profile: it is cut short."},
      {"no profile at all", dir / "text.ini",
       "is not a readable profile: it does not begin with the profile signature."},
      {"a directory", dir / "sub.ini", "cannot be opened: it is not a file."},
      {"a directory that does not exist", dir / "none/p.ini", "cannot be created: No such file or directory."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Constructing the profile is the whole step, so an unusable file has to be reported on
    // opening and not at the first read or write.
    EXPECT_EQ(expectRaises([&] { IProfile profile(row.path.c_str()); }),
              "The profile \"" + row.path + "\" " + row.text);
  }
}

TEST(Profile, RefusesTooLongValuesWithoutCuttingThem) {
  TempDir dir;
  const std::string path = dir / "p.ini";
  IProfile profile(path.c_str());
  profile.setDefaultApplicationName("APP");
  // 65535 is the largest length that a 16-bit field holds. The next one, 65536, would be stored as
  // 0 if it were cut to that size.
  profile.addOrReplaceElementWithKey("v", std::string(65535, 'x'));
  const std::string before = readFile(path);

  EXPECT_EQ(expectRaises([&] { profile.addOrReplaceElementWithKey("v", std::string(65536, 'y')); }),
            "The profile \"" + path + "\" cannot hold key \"v\": its value has 65536 bytes, at most 65535 fit.");
  // The refusal has to come before anything is changed, so the old value must still be there both
  // in the file and in the open profile.
  EXPECT_EQ(readFile(path), before);
  EXPECT_EQ(profile.elementWithKey("v").str(), std::string(65535, 'x'));
}

TEST(Profile, AFailedWriteKeepsTheKeysWrittenBeforeAndLeavesNoTornFile) {
  TempDir dir;
  const std::string path = dir / "p.ini";
  IProfile profile(path.c_str());
  profile.setDefaultApplicationName("APP");
  // Lets two writes succeed and the third fail, which allows the file to be compared with the
  // example afterwards.
  failProfileWritesForTest(3);
  profile.addOrReplaceElementWithKey("k1", 7);
  profile.addOrReplaceElementWithKey("s", "ab");
  const std::string text = expectRaises([&] { profile.addOrReplaceElementWithKey("third", 3); });
  // The setting reaches beyond this profile object, so it is switched off before the checks, and
  // the tests that follow can write again.
  failProfileWritesForTest(0);

  EXPECT_EQ(text, "The profile \"" + path + "\" cannot be written: No space left on device.");
  EXPECT_EQ(readFile(path), example);
  EXPECT_TRUE(onlyFileIn(dir.path(), "p.ini"));
  // The key that was not written must not stay in memory either, or the open profile would report
  // a value that the file does not have.
  EXPECT_EQ(expectRaises([&] { profile.integerWithKey("third"); }),
            "The profile \"" + path + "\" holds no key \"third\" under \"APP\".");
}

TEST(Profile, AReadOnlyProfileIsReadButNeverReplaced) {
  TempDir dir;
  const std::string path = dir / "p.ini";
  writeFile(path, example);
  chmod(path.c_str(), 0444);
  // As nobody, so the permission bits count; the directory itself stays writable.
  const int result = runAsNobody([&] {
    IProfile profile(path.c_str());
    profile.setDefaultApplicationName("APP");
    if (profile.integerWithKey("k1") != 7) return 1;
    try {
      profile.addOrReplaceElementWithKey("k1", 8);
      return 2;
    } catch (const IException& e) {
      if (std::string(e.text()) != "The profile \"" + path + "\" cannot be written: Permission denied.") return 3;
    }
    return 0;
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(readFile(path), example);
}

TEST(Profile, ANewProfileInADirectoryThatCannotTakeItIsRefusedAtOnce) {
  TempDir dir;
  std::filesystem::create_directory(dir / "locked");
  // Without write permission nothing can be created in the directory. The constructor must say so,
  // although opening a new profile normally leaves no file behind.
  chmod((dir / "locked").c_str(), 0555);
  const std::string path = dir / "locked/p.ini";
  const int result = runAsNobody([&] {
    try {
      IProfile profile(path.c_str());
      return 1;
    } catch (const IException& e) {
      return std::string(e.text()) == "The profile \"" + path + "\" cannot be created: Permission denied." ? 0 : 2;
    }
  });
  EXPECT_EQ(result, 0);
}

// Where the profile can only be rewritten in place, a write that would not fit is refused whole: the
// profile keeps every key written before it and reads as it did.
TEST(Profile, AnInPlaceWriteThatCannotFitLeavesTheProfileReadable) {
  const std::string value(60000, 'v');
  // Three values of 60000 bytes make a file of about 180 KB before the test adds anything, so a
  // write that stops halfway would destroy data that is already there.
  const std::string old = encodeProfile({{"APP", {{"a", value}, {"b", value}, {"c", value}}}});
  const struct {
    const char* name;
    Cramped how;
    const char* error;
  } rows[] = {{"a file-size limit", Cramped::sizeLimit, "File too large"},
              {"a full disk", Cramped::fullDisk, "No space left on device"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const int result = runCramped(row.how, old, [&](const std::string& path) {
      IProfile profile(path.c_str());
      profile.setDefaultApplicationName("APP");
      int added = 0;
      // After the loop, added is the number of keys whose write succeeded, since the failing one
      // leaves through break before the count goes up. Reaching 10 means that the limit never took
      // effect, which is reported as 2.
      for (; added < 10; ++added) {
        try {
          profile.addOrReplaceElementWithKey(IString("k" + std::to_string(added)), value);
        } catch (const IException& e) {
          if (std::string(e.text()) != "The profile \"" + path + "\" cannot be written: " + row.error + ".") return 1;
          break;
        }
      }
      if (added == 10) return 2;
      try {
        // A new object reads the file from the start, so the check covers what is on the disk and
        // not what the first profile remembers.
        IProfile again(path.c_str());
        again.setDefaultApplicationName("APP");
        for (int i = 0; i < added; ++i) {
          if (again.elementWithKey(IString("k" + std::to_string(i))).str() != value) return 3;
        }
        // "c" is the last of the old keys. It is checked in addition to the new ones because the
        // old content must survive as well.
        return again.elementWithKey("c").str() == value ? 0 : 4;
      } catch (const IException&) {
        return 5;
      }
    });
    // Not being able to set up the cramped file system is reported as a failure of its own, so
    // that it is not mistaken for a wrong profile, and the other row still runs.
    if (result == cannotMount) {
      ADD_FAILURE() << "no tmpfs could be mounted here";
      continue;
    }
    EXPECT_EQ(result, 0);
  }
}

// Regression: a dangling profile link planted by another user in a shared directory made the
// profile be created where the link pointed. Such a link is neither read nor written through.
TEST(Profile, ALinkAnotherUserPlantedInASharedDirectoryIsNotFollowed) {
  TempDir dir;
  const std::string shared = dir / "shared";
  std::filesystem::create_directory(shared);
  std::filesystem::create_directory(dir / "elsewhere");
  // Mode 01777 is a directory like /tmp: everyone may create entries in it, and the sticky bit
  // keeps users from removing those of others.
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  const std::string path = shared + "/VELDSPAR.INI";
  std::filesystem::create_symlink(dir / "elsewhere/VELDSPAR.INI", path);
  // lchown changes the owner of the link itself. chown would follow it to a target that does not
  // exist and fail.
  ASSERT_EQ(lchown(path.c_str(), 65534, 65534), 0);
  EXPECT_EQ(expectRaises([&] { IProfile profile(path.c_str()); }),
            "The profile \"" + path +
                "\" is a link that another user made in a shared directory: it is not followed, and nothing was "
                "written.");
  // The target's directory exists and is empty, so a profile created through the link would be
  // seen here.
  EXPECT_TRUE(std::filesystem::is_empty(dir / "elsewhere"));
  // The user's own link there is followed.
  ASSERT_EQ(lchown(path.c_str(), geteuid(), getegid()), 0);
  IProfile profile(path.c_str());
  profile.setDefaultApplicationName("APP");
  profile.addOrReplaceElementWithKey("k1", 7);
  // The file appears where the link points, so writing must replace the target and not the link: a
  // rename over the link would leave this directory empty.
  EXPECT_TRUE(std::filesystem::exists(dir / "elsewhere/VELDSPAR.INI"));
}
