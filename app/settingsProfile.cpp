#include "app/settingsProfile.h"

#include <cstdint>

#include "app/SearchWindow.h"
#include "app/fileAccess.h"
#include "app/programState.h"
#include "platform/IColor.h"
#include "platform/IException.h"
#include "platform/IFont.h"
#include "platform/IMessageBox.h"
#include "platform/IProfile.h"
#include "platform/beep.h"
#include "platform/environment.h"

namespace {

const char* const profileName = "VELDSPAR.INI";
const char* const applicationName = "VELDSPAR";

std::int32_t rgbOf(const IColor& color) { return static_cast<std::int32_t>(color.asRGBLong()); }

IColor colorOf(std::int32_t rgb) {
  const auto v = static_cast<std::uint32_t>(rgb);
  return IColor(static_cast<unsigned char>((v >> 16) & 0xFF), static_cast<unsigned char>((v >> 8) & 0xFF),
                static_cast<unsigned char>(v & 0xFF));
}

void takeFrameRectangle(const SearchWindow& window) {
  const IPoint position = window.position();
  const ISize size = window.size();
  Xpoint = static_cast<std::int32_t>(position.x);
  Ypoint = static_cast<std::int32_t>(position.y);
  Xsize = static_cast<std::int32_t>(size.width);
  Ysize = static_cast<std::int32_t>(size.height);
}

// Each key is read on its own: one that is missing or unreadable leaves its variable as it is and
// makes the result false, and every other key is still read.
bool take(const IProfile& profile, const char* key, std::int32_t& into) {
  try {
    into = profile.integerWithKey(key);
    return true;
  } catch (const IException&) {
    return false;
  }
}

bool take(const IProfile& profile, const char* key, IString& into) {
  try {
    into = profile.elementWithKey(key);
    return true;
  } catch (const IException&) {
    return false;
  }
}

// One pass over the profile: true when every key was there and readable. The frame's rectangle
// stands in for geometry keys that are not, so a repair save writes it for them alone.
bool readSettings(SearchWindow& window) {
  takeFrameRectangle(window);
  try {
    IProfile profile(profilePath);
    profile.setDefaultApplicationName(applicationName);
    bool all = true;
    for (auto [key, flag] : {std::pair{"caseFlag", &caseFlag}, {"lineFlag", &lineFlag}, {"absFlag", &absFlag},
                             {"dirFlag", &dirFlag}, {"notFlag", &notFlag}, {"nameFlag", &nameFlag},
                             {"idleFlag", &idleFlag}, {"lessFlag", &lessFlag}, {"moreFlag", &moreFlag},
                             {"exeFlag", &exeFlag}, {"whereFlag", &whereFlag}, {"clearFlag", &clearFlag}}) {
      all = take(profile, key, *flag) && all;
    }
    all = take(profile, "search_text", search_text) && all;
    all = take(profile, "dir_text", dir_text) && all;
    all = take(profile, "file_mask", file_mask) && all;
    all = take(profile, "Xsize", Xsize) && all;
    all = take(profile, "Ysize", Ysize) && all;
    all = take(profile, "Xpoint", Xpoint) && all;
    all = take(profile, "Ypoint", Ypoint) && all;

    IString face = displayFont.name();
    auto size = static_cast<std::int32_t>(displayFont.pointSize());
    const bool faceRead = take(profile, "FontFace", face);
    const bool sizeRead = take(profile, "FontSize", size);
    all = faceRead && sizeRead && all;
    if (faceRead || sizeRead) {
      // A size no font can have is the default size, so the font shown is the font saved.
      if (size <= 0) size = static_cast<std::int32_t>(IFont().pointSize());
      const IFont font(face, static_cast<unsigned long>(size));
      window.display.setFont(font);
      displayFont = font;
    }

    all = take(profile, "default_color", default_color) && all;
    if (default_color == 0) {
      std::int32_t rgb = 0;
      if (take(profile, "Fcolor", rgb)) {
        window.display.setForegroundColor(colorOf(rgb));
      } else {
        all = false;
      }
      if (take(profile, "Bcolor", rgb)) {
        window.display.setBackgroundColor(colorOf(rgb));
      } else {
        all = false;
      }
    }
    return all;
  } catch (const IException&) {
    return false;  // no readable profile at all
  }
}

// Writes all 24 keys from the state and the display.
void writeSettings(SearchWindow& window) {
  IProfile profile(profilePath);
  profile.setDefaultApplicationName(applicationName);

  profile.addOrReplaceElementWithKey("caseFlag", caseFlag);
  profile.addOrReplaceElementWithKey("lineFlag", lineFlag);
  profile.addOrReplaceElementWithKey("absFlag", absFlag);
  profile.addOrReplaceElementWithKey("dirFlag", dirFlag);
  profile.addOrReplaceElementWithKey("notFlag", notFlag);
  profile.addOrReplaceElementWithKey("idleFlag", idleFlag);
  profile.addOrReplaceElementWithKey("nameFlag", nameFlag);
  profile.addOrReplaceElementWithKey("lessFlag", lessFlag);
  profile.addOrReplaceElementWithKey("moreFlag", moreFlag);
  profile.addOrReplaceElementWithKey("exeFlag", exeFlag);
  profile.addOrReplaceElementWithKey("whereFlag", whereFlag);
  profile.addOrReplaceElementWithKey("clearFlag", clearFlag);

  profile.addOrReplaceElementWithKey("Xpoint", Xpoint);
  profile.addOrReplaceElementWithKey("Ypoint", Ypoint);
  profile.addOrReplaceElementWithKey("Xsize", Xsize);
  profile.addOrReplaceElementWithKey("Ysize", Ysize);

  profile.addOrReplaceElementWithKey("dir_text", dir_text);
  profile.addOrReplaceElementWithKey("search_text", search_text);
  profile.addOrReplaceElementWithKey("file_mask", file_mask);

  profile.addOrReplaceElementWithKey("FontFace", displayFont.name());
  profile.addOrReplaceElementWithKey("FontSize", static_cast<std::int32_t>(displayFont.pointSize()));

  profile.addOrReplaceElementWithKey("default_color", default_color);

  const IColor background = window.display.backgroundColor();
  const IColor foreground = window.display.foregroundColor();
  profile.addOrReplaceElementWithKey("Fcolor", rgbOf(foreground));
  profile.addOrReplaceElementWithKey("Bcolor", rgbOf(background));
}

// Writes the state; a failure beeps and shows its text. Returns 1, or 0 after a failure (the keys
// written before it stay).
int writeSettingsOrSay(SearchWindow& window) {
  try {
    writeSettings(window);
  } catch (const IException& failure) {
    DosBeep(750, 500);
    IMessageBox(&window).show(failure);
    return 0;
  }
  return 1;
}

}  // namespace

int locateProfile() {
  const int here = fileAccess(profileName);
  if (here != 0) {
    profilePath = profileName;
    return here;
  }
  const char* value = nullptr;
  if (DosScanEnv("VELDSPAR", &value) != 0) {
    profilePath = profileName;
  } else {
    IString path(value);
    path.stripTrailing(';');
    profilePath = path + profileName;
  }
  return fileAccess(profilePath);
}

int loadSettings(SearchWindow* window) {
  if (readSettings(*window)) return 1;
  // Write the state, which completes a profile that lacked keys or held unreadable ones: every value
  // that was read goes back as it was, the others as they stand. Then read it once more.
  writeSettingsOrSay(*window);
  readSettings(*window);
  return 1;
}

int saveSettings(SearchWindow* window) {
  takeFrameRectangle(*window);
  return writeSettingsOrSay(*window);
}
