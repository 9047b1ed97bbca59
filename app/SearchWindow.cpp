#include "app/SearchWindow.h"

#include <algorithm>

#include "app/programState.h"
#include "app/settingsProfile.h"
#include "platform/IMessageBox.h"
#include "platform/IResourceLibrary.h"
#include "res/amle.h"

namespace {

// Option flags in the order their check marks are set at start-up.
struct OptionMark {
  const std::int32_t* flag;
  unsigned long item;
};
const OptionMark startupMarks[] = {
    {&idleFlag, MI_IDLE},        {&caseFlag, MI_CASE},          {&lineFlag, MI_LINE_NUMBERS},
    {&absFlag, MI_ABSOLUTE},     {&dirFlag, MI_SUBDIRS},        {&notFlag, MI_NOT},
    {&nameFlag, MI_NAME},        {&lessFlag, MI_NEWER},         {&moreFlag, MI_OLDER},
    {&exeFlag, MI_SKIP_BINARY},  {&whereFlag, MI_FILES_ONLY},   {&clearFlag, MI_KEEP_RESULTS},
    {&default_color, MI_DEFAULT_COLORS},
};

// The rectangle at (x, y) of width by height, made no larger than area and moved inside it; one
// larger than area all the same starts at its left and bottom edges.
IRectangle fitInto(const IRectangle& area, long x, long y, long width, long height) {
  const ISize room = area.size();
  width = std::clamp(width, 1L, std::max(room.width, 1L));
  height = std::clamp(height, 1L, std::max(room.height, 1L));
  x = std::clamp(x, area.left, std::max(area.left, area.right - width));
  y = std::clamp(y, area.bottom, std::max(area.bottom, area.top - height));
  return IRectangle{x, y, x + width, y + height};
}

}  // namespace

SearchWindow::SearchWindow(unsigned long windowId)
    : IFrameWindow(windowId, nullptr, nullptr, IFrameWindow::nextShellRect(),
                   IFrameWindow::defaultStyle | IFrameWindow::minimizedIcon | IFrameWindow::accelerator),
      helpWindow(HELP_TABLE, this),
      reportOpened(true),
      display(WND_DISPLAY, this, this, IRectangle()),
      windowTitle(this, applicationResources().loadString(STR_TITLE)),
      menuBar(windowId, this),
      infoArea(this) {
  setFrameIcon(*this, windowId);
  setClient(&display);
  ICommandHandler::handleEventsFor(this);
  IMenuHandler::handleEventsFor(this);
  IMouseClickHandler::handleEventsFor(&display);

  try {
    helpWindow.addLibraries("VELDSPAR.HLP");
    helpWindow.setTitle("Help for Veldspar");
    helpHandler.handleEventsFor(this);
  } catch (...) {
    // Without help the program still works; say so once, before the window shows.
    IMessageBox(this).show(IResourceId{STR_NO_HELP},
                           IMessageBox::enterCancelButton | IMessageBox::warningIcon |
                               IMessageBox::applicationModal);
  }

  disableMenuItem(menuBar, MI_START);
  disableMenuItem(menuBar, MI_STOP);

  if (locateProfile() != 0) {
    loadSettings(this);
    // A stored rectangle is only a wish: it is put inside the screen, so a size no screen holds or a
    // position far off it never makes a window that cannot be seen or reached.
    const IRectangle fitted = fitInto(IFrameWindow::desktopWorkArea(), Xpoint, Ypoint, Xsize, Ysize);
    sizeTo(fitted.size());
    moveTo(fitted.minXMinY());
  }

  for (const OptionMark& mark : startupMarks) {
    if (*mark.flag == 0) continue;
    menuBar.checkItem(mark.item, true);
    if (mark.item == MI_DEFAULT_COLORS) {
      display.resetColor(IWindow::background);
      display.resetColor(IWindow::foreground);
    }
  }

  menuBar.checkItem(MI_WORD_WRAP, true);
  display.enableWordWrap(true);
  // Under the title of the program's own boxes.
  const IResourceLibrary& resources = applicationResources();
  display.setNoMemoryBox(resources.loadString(MI_ABOUT), resources.loadString(STR_NO_MEMORY));
  searchRunning = 0;
  display.setFocus();
  show();
  // Shown, the frame has taken at least its least size; that size is kept inside the screen too.
  const IPoint shownAt = position();
  const ISize shownSize = size();
  const IRectangle inside =
      fitInto(IFrameWindow::desktopWorkArea(), shownAt.x, shownAt.y, shownSize.width, shownSize.height);
  if (inside.left != shownAt.x || inside.bottom != shownAt.y) moveTo(inside.minXMinY());
}

SearchWindow::~SearchWindow() = default;

IMessageBox::Response SearchWindow::showMessageBox(const IString& text, unsigned long style) {
  IMessageBox box(this);
  box.setTitle(IResourceId{MI_ABOUT});
  return box.show(text, style | IMessageBox::applicationModal | IMessageBox::moveable);
}
