// The display font choice: the dialog starts from the display's font, only OK changes the display, and
// tab stops follow the new font.
#include <gtest/gtest.h>

#include <QFontDialog>
#include <optional>
#include <string>

#include "app/programState.h"
#include "support/displayFont.h"
#include "support/modal.h"
#include "support/searchRun.h"

namespace {

struct FontRow {
  const char* name;
  std::optional<IFont> picked;  // chosen in the dialog before the button; none: left as offered
  const char* button;
  IFont expected;  // the display's font and displayFont afterwards
};

// Gives family and size in the form the dialog step builds for the offered font, such as "DejaVu
// Serif 13", so that both can be compared as strings.
std::string describe(const IFont& font) {
  return std::string(font.name().c_str()) + " " + std::to_string(font.pointSize());
}

TEST(FontChoice, StartsFromTheDisplaysFontAndAppliesOnlyOnOK) {
  SearchWindow& window = mainWindow();
  const IFont shown("DejaVu Serif", 13);
  const IFont other("DejaVu Sans Mono", 17);
  const FontRow rows[] = {
      {"cancel after picking another font", other, "Cancel", shown},
      {"OK with the font offered", std::nullopt, "OK", shown},
      {"OK with another font", other, "OK", other},
  };
  for (const FontRow& row : rows) {
    SCOPED_TRACE(row.name);
    window.display.setFont(shown);
    // The variable deliberately disagrees with the display here. If the dialog started from
    // displayFont instead of the display, the offered font would differ from shown; and as the
    // Cancel row expects shown in both places, displayFont has to be brought into line even
    // without OK.
    displayFont = IFont("Not a font", 5);
    std::string offered;
    // The step captures by reference, which works because chooseFont() runs the dialog to its end
    // while offered and row still exist.
    ModalAnswerer answerer({{row.button, [&](QWidget* w) {
                               auto* dialog = qobject_cast<QFontDialog*>(w);
                               if (!dialog) return;
                               const QFont f = dialog->currentFont();
                               offered = f.family().toStdString() + " " + std::to_string(f.pointSize());
                               if (row.picked) {
                                 dialog->setCurrentFont(QFont(QString::fromUtf8(row.picked->name().c_str()),
                                                              static_cast<int>(row.picked->pointSize())));
                               }
                             }}});
    window.chooseFont();
    // This must stop the test on failure, since the next line reads the first seen window without
    // checking that there is one.
    ASSERT_TRUE(answerer.done());
    EXPECT_EQ(answerer.seen()[0].title, " Open Font Dialog");
    EXPECT_EQ(offered, describe(shown));
    EXPECT_EQ(describe(IFont(&window.display)), describe(row.expected));
    EXPECT_EQ(describe(displayFont), describe(row.expected));
    // The tolerance of half a unit allows for a character width that is not a whole number.
    EXPECT_NEAR(shownTabWidth(window.display), eightCharacterWidths(window.display), 0.5);
  }
}

}  // namespace
