// The display font, chosen in the platform's font dialog.
#include "app/SearchWindow.h"
#include "app/programState.h"
#include "platform/IFontDialog.h"
#include "platform/IResourceLibrary.h"
#include "res/amle.h"

// The dialog works on the local font through the settings pointer. displayFont takes the display's
// current font even on Cancel, while the display itself changes only on OK.
void SearchWindow::chooseFont() {
  IFont font(&display);
  displayFont = font;
  IFontDialog::Settings settings(&font);
  settings.title = applicationResources().loadString(STR_FONT_DIALOG);
  const IFontDialog dialog(nullptr, this, settings);
  if (dialog.pressedOK()) {
    displayFont = font;
    display.setFont(font);
  }
}
