// The settings profile on the real main window: where it is found, what a save writes, what start-up
// reads back, and how a profile that lacks keys or cannot be written is handled.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QFont>
#include <QFontInfo>

#include <algorithm>
#include <limits>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/SearchWindow.h"
#include "app/programState.h"
#include "app/settingsProfile.h"
#include "platform/IFrameWindow.h"
#include "platform/IProfile.h"
#include "platform/beep.h"
#include "platform/profileFormat.h"
#include "res/amle.h"
#include "support/displayFont.h"
#include "support/fixtures.h"
#include "support/modal.h"

namespace {

// The keys in the order a save writes them.
const std::vector<std::string> savedKeys = {
    "caseFlag", "lineFlag",    "absFlag",   "dirFlag",   "notFlag",  "idleFlag",      "nameFlag", "lessFlag",
    "moreFlag", "exeFlag",     "whereFlag", "clearFlag", "Xpoint",   "Ypoint",        "Xsize",    "Ysize",
    "dir_text", "search_text", "file_mask", "FontFace",  "FontSize", "default_color", "Fcolor",   "Bcolor",
};

// Spells a 32-bit number as four bytes, low byte first, the form numeric keys have in the profile.
// The cast to unsigned gives the shifts a plain bit pattern to work on: le32(-7) is F9 FF FF FF
// and le32(11) is 0B 00 00 00.
std::string le32(std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                     static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
}

// A settings profile with every key (but the omitted ones) and ordinary values, changed by overrides.
std::string settingsFile(const std::map<std::string, std::string>& overrides,
                         const std::set<std::string>& omitted = {}) {
  // Keys in neither map, such as the flags and default_color, end up as le32(0), so
  // settingsFile({}) describes a profile with its flags off and colours of its own.
  const std::map<std::string, std::string> strings = {
      {"dir_text", "/src/"}, {"search_text", "main"}, {"file_mask", "*.c"}, {"FontFace", "Courier"}};
  const std::map<std::string, std::int32_t> numbers = {{"Xpoint", 70},      {"Ypoint", 90},   {"Xsize", 500},
                                                       {"Ysize", 300},      {"FontSize", 11}, {"Fcolor", 0x102030},
                                                       {"Bcolor", 0xF0E0D0}};
  ProfileApplication app{"VELDSPAR", {}};
  for (const std::string& key : savedKeys) {
    // The omission is tested first, so a key named in both overrides and omitted is left out.
    if (omitted.count(key)) continue;
    std::string value = strings.count(key) ? strings.at(key) : le32(numbers.count(key) ? numbers.at(key) : 0);
    // An override is taken as raw bytes and not run through le32. A test must encode its numbers
    // itself, and can also store a value of the wrong length.
    if (overrides.count(key)) value = overrides.at(key);
    app.keys.push_back({key, value});
  }
  return encodeProfile({app});
}

// Gives the values by name. A name that occurs twice keeps its last value and the file order is
// lost; keyOrderIn shows both. Tests read the result with at(), so a missing key throws and fails
// the test.
std::map<std::string, std::string> keysIn(const std::string& path) {
  const DecodedProfile decoded = decodeProfile(readFile(path));
  std::map<std::string, std::string> keys;
  for (const ProfileApplication& app : decoded.content) {
    if (app.name != "VELDSPAR") continue;
    for (const ProfileKey& key : app.keys) keys[key.name] = key.value;
  }
  return keys;
}

// Unlike keysIn, it does not filter by application and it keeps repeats, so a stray section or a
// key written twice shows up as a difference from savedKeys.
std::vector<std::string> keyOrderIn(const std::string& path) {
  std::vector<std::string> names;
  for (const ProfileApplication& app : decodeProfile(readFile(path)).content) {
    for (const ProfileKey& key : app.keys) names.push_back(key.name);
  }
  return names;
}

// The settings are globals that outlive a window. Clearing them between two windows in one test
// acts as a new program start: what the second window shows must then come from the file. A new
// settings global has to be added here too, or its value leaks from one test into the next.
void resetState() {
  for (std::int32_t* flag :
       {&caseFlag, &lineFlag, &absFlag, &dirFlag, &notFlag, &nameFlag, &idleFlag, &lessFlag, &moreFlag, &exeFlag,
        &whereFlag, &clearFlag, &default_color, &Xpoint, &Ypoint, &Xsize, &Ysize}) {
    *flag = 0;
  }
  dir_text = search_text = file_mask = profilePath = IString();
  displayFont = IFont();
}

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { resetState(); }
  void TearDown() override {
    // The write failure is a global switch as well. Turning it off here covers a test that ended
    // before it did so itself.
    failProfileWritesForTest(0);
    resetState();
  }

  TempDir scratch;
  // Must stay declared below scratch: members are constructed from top to bottom, so the path
  // exists by now, and destroyed in reverse, so this one ends before the directory does.
  ScopedCurrentDir inScratch{scratch.path()};
  ScopedEnv help{"HELP", sourceDir() + "/res"};
  // A VELDSPAR variable in the environment of whoever runs the tests could otherwise lead start-up
  // to a profile outside the scratch directory. Tests that need the variable put their own
  // ScopedEnv on top.
  ScopedEnv noVariable{"VELDSPAR", std::nullopt};
};

TEST_F(SettingsTest, LocatesTheProfileInTheCurrentDirectoryFirstThenThroughTheVariable) {
  struct Row {
    const char* name;
    std::optional<std::string> variable;  // "@" stands for a scratch directory
    std::vector<std::string> files;       // made first, relative to the current directory
    std::string path;
    int result;
  };
  TempDir other;
  const std::string at = other.path();
  // The result is 1 if the profile exists and 0 if not, and the path is set either way. Trailing
  // ';' are cut, then the file name is appended without a separator: "@/a;b;" becomes "@/a;b" and
  // then "@/a;bVELDSPAR.INI". A variable with nothing left after the cut behaves like no variable.
  const Row rows[] = {
      {"nothing anywhere", std::nullopt, {}, "VELDSPAR.INI", 0},
      {"variable with trailing ';'", "@/cfg/;;", {"@/cfg/VELDSPAR.INI"}, "@/cfg/VELDSPAR.INI", 1},
      {"variable without a closing '/'", "@/cfg", {"@/cfgVELDSPAR.INI"}, "@/cfgVELDSPAR.INI", 1},
      {"only trailing ';' go", "@/a;b;", {}, "@/a;bVELDSPAR.INI", 0},
      {"empty variable", "", {}, "VELDSPAR.INI", 0},
      {"variable of ';' only", ";;;", {}, "VELDSPAR.INI", 0},
      {"no profile where the variable points", "@/none/", {}, "@/none/VELDSPAR.INI", 0},
      {"both: the current directory wins", "@/cfg/", {"VELDSPAR.INI", "@/cfg/VELDSPAR.INI"}, "VELDSPAR.INI", 1},
  };
  // Replaces '@' only as the first character; other names stay relative to the scratch current
  // directory.
  auto expand = [&](std::string text) {
    if (!text.empty() && text[0] == '@') text = at + text.substr(1);
    return text;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (const std::string& f : row.files) writeFile(expand(f), settingsFile({}));
    std::optional<std::string> variable;
    if (row.variable) variable = expand(*row.variable);
    // Covers the fixture's setting until the end of the loop body. An empty optional means no
    // variable at all, which is a different case from the row with an empty string.
    ScopedEnv env("VELDSPAR", variable);
    // No row expects this marker, so a locateProfile that returned without setting the path would
    // be caught, in the rows with result 0 too.
    profilePath = "unset";

    EXPECT_EQ(locateProfile(), row.result);
    EXPECT_EQ(profilePath.str(), expand(row.path));
    // A VELDSPAR.INI left in the current directory would win over the variable in the rows that
    // follow.
    for (const std::string& f : row.files) std::filesystem::remove(expand(f));
  }
}

// A profile that can be read but not written gives -1, a third result beside 0 and 1. The second
// profile, reachable through the variable, would be found instead if the search passed over the
// read-only one.
TEST_F(SettingsTest, AReadOnlyProfileInTheCurrentDirectoryIsStillTheOne) {
  TempDir other;
  writeFile("VELDSPAR.INI", settingsFile({}));
  writeFile(other / "VELDSPAR.INI", settingsFile({}));
  chmod("VELDSPAR.INI", 0444);
  // The closing '/' matters, because the file name is appended to the variable as it stands.
  ScopedEnv env("VELDSPAR", other.path() + "/");
  // As nobody, so the file's bits count.
  EXPECT_EQ(runAsNobody([] { return locateProfile() == -1 && profilePath == IString("VELDSPAR.INI") ? 0 : 1; }), 0);
}

TEST_F(SettingsTest, WhatASaveWritesTheNextStartUpRestores) {
  const IFont font("Courier New", 13);
  // Declared outside the block so that they outlive the first window and can be compared with the
  // second one.
  IPoint savedPosition;
  ISize savedSize;
  {
    SearchWindow window(WND_MAIN);
    EXPECT_FALSE(std::filesystem::exists("VELDSPAR.INI")) << "a start without a profile creates none";
    // The 2 and the -1 show that a flag's number is stored as it is and not reduced to 0 or 1.
    caseFlag = 1, lineFlag = 2, absFlag = 0, dirFlag = 1, notFlag = -1, nameFlag = 1;
    idleFlag = 1, lessFlag = 0, moreFlag = 1, exeFlag = 1, whereFlag = 0, clearFlag = 1;
    dir_text = "/data/src/";
    // The blanks at both ends would reveal any trimming on the way to the file or back.
    search_text = " a*b?c ";
    file_mask = "*.cpp";
    window.display.setFont(font);
    displayFont = font;
    window.display.setForegroundColor(IColor(0x12, 0x34, 0x56));
    window.display.setBackgroundColor(IColor(0xAB, 0xCD, 0xEF));
    window.sizeTo({610, 405});
    window.moveTo({115, 135});
    // Position and size are asked back from the window instead of being taken as 115, 135 and 610
    // by 405, since the window system may place the frame a little differently.
    savedPosition = window.position();
    savedSize = window.size();
    EXPECT_EQ(saveSettings(&window), 1);
    // A save first copies the window's current rectangle into the globals; the test itself never
    // sets Xpoint or Ysize.
    EXPECT_EQ(Xpoint, savedPosition.x);
    EXPECT_EQ(Ysize, savedSize.height);
  }
  EXPECT_EQ(keyOrderIn("VELDSPAR.INI"), savedKeys);
  const std::map<std::string, std::string> keys = keysIn("VELDSPAR.INI");
  // A colour is packed as red, green, blue from the high end down, so 0x12, 0x34, 0x56 becomes
  // 0x123456 and lies in the file as 56 34 12 00.
  EXPECT_EQ(keys.at("Fcolor"), le32(0x123456));
  EXPECT_EQ(keys.at("Bcolor"), le32(0xABCDEF));
  EXPECT_EQ(keys.at("search_text"), " a*b?c ") << "strings have no NUL";
  const std::string firstSave = readFile("VELDSPAR.INI");

  // From here on the globals are blank, so the values checked below can only have been loaded by
  // the second window.
  resetState();
  SearchWindow window(WND_MAIN);
  const std::vector<std::int32_t> flags = {caseFlag, lineFlag, absFlag,  dirFlag, notFlag,   nameFlag,
                                           idleFlag, lessFlag, moreFlag, exeFlag, whereFlag, clearFlag};
  // The order is that of the vector above, not that of savedKeys, which has idleFlag before
  // nameFlag.
  EXPECT_EQ(flags, (std::vector<std::int32_t>{1, 2, 0, 1, -1, 1, 1, 0, 1, 1, 0, 1}));
  EXPECT_EQ(dir_text.str(), "/data/src/");
  EXPECT_EQ(search_text.str(), " a*b?c ");
  EXPECT_EQ(file_mask.str(), "*.cpp");
  EXPECT_EQ(window.position().x, savedPosition.x);
  EXPECT_EQ(window.position().y, savedPosition.y);
  EXPECT_EQ(window.size().width, savedSize.width);
  EXPECT_EQ(window.size().height, savedSize.height);
  EXPECT_TRUE(displayFont == font);
  EXPECT_TRUE(IFont(&window.display) == font);
  EXPECT_TRUE(window.display.foregroundColor() == IColor(0x12, 0x34, 0x56));
  EXPECT_TRUE(window.display.backgroundColor() == IColor(0xAB, 0xCD, 0xEF));
  // Any number but 0 puts the check mark on: notFlag is -1 and its item is checked, absFlag is 0
  // and its item is not.
  EXPECT_TRUE(window.menuBar.isItemChecked(MI_NOT));
  EXPECT_FALSE(window.menuBar.isItemChecked(MI_ABSOLUTE));

  // Saved again unchanged, the file is the same: the loaded font, not the default one, is written.
  EXPECT_EQ(saveSettings(&window), 1);
  EXPECT_EQ(readFile("VELDSPAR.INI"), firstSave);
}

// Without a profile the display starts in the fixed-width default font, and that is the font saved.
TEST_F(SettingsTest, ASaveRightAfterStartUpWritesTheFontTheDisplayShows) {
  SearchWindow window(WND_MAIN);
  // Built from the control, this is the font the display really uses, independent of the
  // displayFont global.
  const IFont shown(&window.display);
  EXPECT_EQ(saveSettings(&window), 1);
  const std::map<std::string, std::string> keys = keysIn("VELDSPAR.INI");
  EXPECT_EQ(keys.at("FontFace"), shown.name().str());
  EXPECT_EQ(keys.at("FontSize"), le32(static_cast<std::int32_t>(shown.pointSize())));
  // Makes a font from the stored name alone, as a later start would have to, and checks that its
  // characters are still equally wide.
  const QFont saved(QString::fromStdString(keys.at("FontFace")), static_cast<int>(shown.pointSize()));
  EXPECT_TRUE(hasEvenAdvances(saved)) << keys.at("FontFace");
}

TEST_F(SettingsTest, StoredValuesAreTakenAsTheyStand) {
  writeFile("VELDSPAR.INI", settingsFile({{"caseFlag", le32(2)},
                                          {"exeFlag", le32(-7)},
                                          {"dir_text", ""},
                                          {"search_text", ""},
                                          {"Fcolor", le32(0xFF405060)}}));  // the top byte is ignored
  // Taken before the window exists, so that a write during start-up would show in the comparison
  // at the end.
  const std::string before = readFile("VELDSPAR.INI");
  // With no steps given, no box is expected; any that came up would be listed in seen().
  ModalAnswerer noBox(std::vector<ModalStep>{});
  SearchWindow window(WND_MAIN);

  EXPECT_TRUE(noBox.seen().empty());
  EXPECT_EQ(caseFlag, 2);
  EXPECT_EQ(exeFlag, -7);
  EXPECT_TRUE(window.menuBar.isItemChecked(MI_CASE));
  EXPECT_TRUE(window.menuBar.isItemChecked(MI_SKIP_BINARY));
  // An empty stored string is a value like any other: it is kept and does not count as a missing
  // key.
  EXPECT_EQ(dir_text.str(), "");
  EXPECT_EQ(search_text.str(), "");
  EXPECT_EQ(file_mask.str(), "*.c");
  EXPECT_TRUE(window.display.foregroundColor() == IColor(0x40, 0x50, 0x60));
  EXPECT_EQ(readFile("VELDSPAR.INI"), before) << "a complete profile is only read";
}

TEST_F(SettingsTest, DefaultColoursNeedNoColourKeys) {
  // With default_color at 1 the absent Fcolor and Bcolor do not make the profile incomplete, so
  // there is no box, no beep and no repair. With default_color at 0 a missing Bcolor is added, as
  // the next test shows.
  writeFile("VELDSPAR.INI", settingsFile({{"default_color", le32(1)}}, {"Fcolor", "Bcolor"}));
  const std::string before = readFile("VELDSPAR.INI");
  const unsigned long beeps = beepsForTest();
  ModalAnswerer noBox(std::vector<ModalStep>{});
  SearchWindow window(WND_MAIN);

  EXPECT_TRUE(noBox.seen().empty());
  EXPECT_EQ(beepsForTest(), beeps);
  EXPECT_EQ(default_color, 1);
  EXPECT_TRUE(window.menuBar.isItemChecked(MI_DEFAULT_COLORS));
  EXPECT_EQ(readFile("VELDSPAR.INI"), before);
}

TEST_F(SettingsTest, AProfileLackingOneKeyIsCompletedAndKeepsEveryStoredValue) {
  // Xpoint and Ysize are checked in the file and not on the window, because start-up may move or
  // shrink the window to fit the screen and the repair must not store that result.
  writeFile("VELDSPAR.INI", settingsFile({{"Xpoint", le32(1234)}, {"Ysize", le32(777)}}, {"Bcolor"}));
  ModalAnswerer noBox(std::vector<ModalStep>{});
  SearchWindow window(WND_MAIN);

  EXPECT_TRUE(noBox.seen().empty());
  EXPECT_TRUE(IFont(&window.display) == IFont("Courier", 11));
  EXPECT_TRUE(window.display.foregroundColor() == IColor(0x10, 0x20, 0x30));
  EXPECT_EQ(file_mask.str(), "*.c");

  std::vector<std::string> expectedOrder = savedKeys;
  // An added key goes to the end of the application. Bcolor is the last of savedKeys anyway, so
  // here the list comes out the same; with another key the two lines would move it.
  expectedOrder.erase(std::find(expectedOrder.begin(), expectedOrder.end(), "Bcolor"));
  expectedOrder.push_back("Bcolor");  // existing keys stay where they were
  EXPECT_EQ(keyOrderIn("VELDSPAR.INI"), expectedOrder);
  const std::map<std::string, std::string> keys = keysIn("VELDSPAR.INI");
  const IColor background = window.display.backgroundColor();
  // The value filled in for the missing key is the background the display shows.
  EXPECT_EQ(keys.at("Bcolor"), le32(static_cast<std::int32_t>(background.asRGBLong())));
  EXPECT_EQ(keys.at("Xpoint"), le32(1234));
  EXPECT_EQ(keys.at("Ysize"), le32(777));
}

// Regression: one unreadable key made the repair write start-up values over every key after it.
TEST_F(SettingsTest, AnUnreadableKeyGetsItsDefaultAndEveryOtherKeyKeepsItsStoredValue) {
  const struct {
    const char* name;
    std::string key;
    std::string stored;  // the unreadable value
    std::string repaired;
  } rows[] = {
      {"a flag of 2 bytes", "caseFlag", "\1\0", le32(0)},
      {"a size of 3 bytes", "Xsize", "abc", ""},  // "": the frame's width
      {"a font size of 2 bytes", "FontSize", "\x0b\0", ""},  // "": the default size
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The previous row's window has loaded its values into the globals; without this they could
    // pass for values read in this row.
    resetState();
    const std::string file = settingsFile({{row.key, row.stored}});
    writeFile("VELDSPAR.INI", file);
    ModalAnswerer noBox(std::vector<ModalStep>{});
    SearchWindow window(WND_MAIN);
    EXPECT_TRUE(noBox.seen().empty());
    // These keys stand after each of the unreadable flag and size values in the file, or before
    // the font size, so loading has to go on past a bad key.
    EXPECT_EQ(dir_text.str(), "/src/");
    EXPECT_EQ(file_mask.str(), "*.c");

    std::map<std::string, std::string> expected;
    const DecodedProfile stored = decodeProfile(file);
    // Expected values come from decoding the bytes just written. settingsFile makes exactly one
    // application, so content[0] exists.
    for (const ProfileKey& key : stored.content[0].keys) expected[key.name] = key.value;
    std::map<std::string, std::string> keys = keysIn("VELDSPAR.INI");
    // Whatever default was chosen, the repaired key must again be a four-byte number. The exact
    // value is compared only where the row gives one.
    EXPECT_EQ(keys.at(row.key).size(), 4u);
    if (!row.repaired.empty()) {
      EXPECT_EQ(keys.at(row.key), row.repaired);
    }
    keys.erase(row.key);
    expected.erase(row.key);
    // With the repaired key taken out of both maps, comparing them whole also catches keys that
    // were lost or added.
    EXPECT_EQ(keys, expected);
  }
}

// Regression: a stored size of 2147483647 crashed or took gigabytes, a position of INT_MIN put the
// window off the screen, and a font size of 0 or below made the shown and the saved font differ.
TEST_F(SettingsTest, AStoredRectangleIsPutInsideTheScreenAndAnUnusableFontSizeIsTheDefault) {
  const std::int32_t most = std::numeric_limits<std::int32_t>::max();
  const std::int32_t least = std::numeric_limits<std::int32_t>::min();
  const struct {
    const char* name;
    std::int32_t x, y, width, height, fontSize;
  } rows[] = {
      {"too large", 0, 0, most, most, 0},
      {"far off to the lower left", least, least, 400, 300, -1},
      {"far off to the upper right", most, most, 400, 300, 12},
      {"no size", 10, 10, 0, -5, 12},
  };
  // The y axis runs upwards here: bottom is the smallest y of the area and top the largest, and a
  // window's position is its lower left corner.
  const IRectangle area = IFrameWindow::desktopWorkArea();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    resetState();
    writeFile("VELDSPAR.INI", settingsFile({{"Xpoint", le32(row.x)},
                                            {"Ypoint", le32(row.y)},
                                            {"Xsize", le32(row.width)},
                                            {"Ysize", le32(row.height)},
                                            {"FontSize", le32(row.fontSize)}}));
    SearchWindow window(WND_MAIN);
    const IPoint at = window.position();
    const ISize size = window.size();
    // Inside the area, but for the frame's border, which the window system may add around it.
    const long border = 10;
    EXPECT_GE(at.x, area.left - border);
    EXPECT_GE(at.y, area.bottom - border);
    EXPECT_LE(at.x + size.width, area.right + border);
    EXPECT_LE(at.y + size.height, area.top + border);
    // The sizes 0 and -1 lead to the default font's size, while 12 is kept. Display, displayFont
    // and the next save must agree on the same number.
    const unsigned long points = row.fontSize > 0 ? static_cast<unsigned long>(row.fontSize) : IFont().pointSize();
    EXPECT_EQ(IFont(&window.display).pointSize(), points);
    EXPECT_EQ(displayFont.pointSize(), points);
    ASSERT_EQ(saveSettings(&window), 1);
    EXPECT_EQ(keysIn("VELDSPAR.INI").at("FontSize"), le32(static_cast<std::int32_t>(points)));
  }
}

TEST_F(SettingsTest, AProfileThatCannotBeCompletedGivesOneBeepAndOneBoxAtStartUp) {
  struct Row {
    const char* name;
    std::string file;
    bool failWrites;
    std::string text;
  };
  // The first file is readable but needs a key added, so the failure comes from writing. The
  // second already fails when it is read, so no write failure is set for it.
  const Row rows[] = {
      {"lacks a key, writes fail", settingsFile({{"caseFlag", le32(1)}}, {"file_mask"}), true,
       "The profile \"VELDSPAR.INI\" cannot be written: No space left on device."},
      {"no profile at all", "not a profile", false,
       "The profile \"VELDSPAR.INI\" is not a readable profile: it is shorter than a profile header."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    resetState();
    writeFile("VELDSPAR.INI", row.file);
    // The counter keeps running through the whole program, so only the difference from this point
    // counts.
    const unsigned long beeps = beepsForTest();
    failProfileWritesForTest(row.failWrites ? 1 : 0);
    // Must exist before the window, because the box comes up inside the SearchWindow constructor
    // and has to be answered there.
    ModalAnswerer answer("OK");
    SearchWindow window(WND_MAIN);
    failProfileWritesForTest(0);

    ASSERT_EQ(answer.seen().size(), 1u);
    EXPECT_TRUE(answer.done());
    EXPECT_EQ(answer.seen()[0].text, row.text);
    EXPECT_EQ(beepsForTest(), beeps + 1);
    // A failed repair leaves the file byte for byte as it was, and the window opens all the same.
    EXPECT_EQ(readFile("VELDSPAR.INI"), row.file);
    EXPECT_TRUE(window.isVisible());
  }
  // What came before the missing key was read.
  resetState();
  writeFile("VELDSPAR.INI", settingsFile({{"caseFlag", le32(1)}, {"search_text", "xyz"}}, {"file_mask"}));
  failProfileWritesForTest(1);
  ModalAnswerer answer("OK");
  SearchWindow window(WND_MAIN);
  failProfileWritesForTest(0);
  // caseFlag and search_text are stored ahead of the missing file_mask, so both are loaded
  // although the repair fails.
  EXPECT_EQ(caseFlag, 1);
  EXPECT_EQ(search_text.str(), "xyz");
  EXPECT_TRUE(window.menuBar.isItemChecked(MI_CASE));
}

TEST_F(SettingsTest, ASaveThatFailsBeepsShowsTheFailureAndKeepsWhatWasWritten) {
  SearchWindow window(WND_MAIN);
  struct Row {
    const char* name;
    std::string path;
    unsigned failFrom;
    std::string text;
    std::size_t keysWritten;
  };
  const Row rows[] = {
      {"directory missing", "none/VELDSPAR.INI", 0,
       "The profile \"none/VELDSPAR.INI\" cannot be created: No such file or directory.", 0},
      {"disk full at the fifth key", "VELDSPAR.INI", 5,
       "The profile \"VELDSPAR.INI\" cannot be written: No space left on device.", 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove("VELDSPAR.INI");
    // Set after the window was made, since start-up chooses the path itself. The save then goes to
    // whatever profilePath holds.
    profilePath = row.path.c_str();
    const unsigned long beeps = beepsForTest();
    // The number is the first write that fails, and 0 means none. With 5, four keys get through:
    // caseFlag, lineFlag, absFlag and dirFlag.
    failProfileWritesForTest(row.failFrom);
    ModalAnswerer answer("OK");
    EXPECT_EQ(saveSettings(&window), 0);
    failProfileWritesForTest(0);

    ASSERT_EQ(answer.seen().size(), 1u);
    EXPECT_EQ(answer.seen()[0].text, row.text);
    EXPECT_EQ(beepsForTest(), beeps + 1);
    if (row.keysWritten == 0) {
      EXPECT_FALSE(std::filesystem::exists(row.path));
    } else {
      // A save does not roll back: the keys written before the failure stay in the file, in their
      // usual order.
      EXPECT_EQ(keyOrderIn(row.path), std::vector<std::string>(savedKeys.begin(), savedKeys.begin() + row.keysWritten));
    }
  }
}

}  // namespace
