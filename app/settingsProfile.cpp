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

// One pass over the profile; raises at the first key that cannot be read. Each value is in its
// variable (or on the display) as soon as it is read, so a failure keeps what came before it.
void readSettings(SearchWindow& window) {
  IProfile profile(profilePath);
  profile.setDefaultApplicationName(applicationName);

  caseFlag = profile.integerWithKey("caseFlag");
  lineFlag = profile.integerWithKey("lineFlag");
  absFlag = profile.integerWithKey("absFlag");
  dirFlag = profile.integerWithKey("dirFlag");
  notFlag = profile.integerWithKey("notFlag");
  nameFlag = profile.integerWithKey("nameFlag");
  idleFlag = profile.integerWithKey("idleFlag");
  lessFlag = profile.integerWithKey("lessFlag");
  moreFlag = profile.integerWithKey("moreFlag");
  exeFlag = profile.integerWithKey("exeFlag");
  whereFlag = profile.integerWithKey("whereFlag");
  clearFlag = profile.integerWithKey("clearFlag");

  search_text = profile.elementWithKey("search_text");
  dir_text = profile.elementWithKey("dir_text");
  file_mask = profile.elementWithKey("file_mask");

  Xsize = profile.integerWithKey("Xsize");
  Ysize = profile.integerWithKey("Ysize");
  Xpoint = profile.integerWithKey("Xpoint");
  Ypoint = profile.integerWithKey("Ypoint");

  const IString face = profile.elementWithKey("FontFace");
  const IFont font(face, static_cast<unsigned long>(profile.integerWithKey("FontSize")));
  window.display.setFont(font);
  displayFont = font;

  default_color = profile.integerWithKey("default_color");
  if (default_color == 0) {
    window.display.setForegroundColor(colorOf(profile.integerWithKey("Fcolor")));
    window.display.setBackgroundColor(colorOf(profile.integerWithKey("Bcolor")));
  }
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
  try {
    readSettings(*window);
    return 1;
  } catch (const IException&) {
  }
  // Write the whole state, which completes a profile that lacked keys, and read it once more.
  takeFrameRectangle(*window);
  saveSettings(window);
  try {
    readSettings(*window);
  } catch (const IException&) {
  }
  return 1;
}

int saveSettings(SearchWindow* window) {
  try {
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

    takeFrameRectangle(*window);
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

    const IColor background = window->display.backgroundColor();
    const IColor foreground = window->display.foregroundColor();
    profile.addOrReplaceElementWithKey("Fcolor", rgbOf(foreground));
    profile.addOrReplaceElementWithKey("Bcolor", rgbOf(background));
  } catch (const IException& failure) {
    // The profile is closed by now; the keys written before the failure stay.
    DosBeep(750, 500);
    IMessageBox(window).show(failure);
    return 0;
  }
  return 1;
}
