// SearchWindow: the main frame. Its client is the text display; it is also the handler of its own
// commands, menus and of mouse clicks on the display.
#pragma once

#include "platform/IFrameWindow.h"
#include "platform/IHandler.h"
#include "platform/IHelpWindow.h"
#include "platform/IInfoArea.h"
#include "platform/IMenuBar.h"
#include "platform/IMessageBox.h"
#include "platform/IMultiLineEdit.h"
#include "platform/ITitle.h"

class SearchWindow : public IFrameWindow,
                     public ICommandHandler,
                     public IMenuHandler,
                     public IMouseClickHandler {
 public:
  explicit SearchWindow(unsigned long windowId);
  ~SearchWindow() override;

  IHelpHandler helpHandler;
  IHelpWindow helpWindow;
  bool reportOpened;  // false only after a search that could not create its report file
  IMultiLineEdit display;
  ITitle windowTitle;
  IMenuBar menuBar;
  IInfoArea infoArea;
  IString lastFile;  // the last loaded results file

  bool onCommand(ICommandEvent& event) override;
  bool onMenuShowing(IMenuEvent& event) override;
  bool onMouseClicked(IMouseClickEvent& event) override;

  // Enables (true) or disables Start, Save As, Load File and Print; returns its argument.
  bool enableFileCommands(bool enable);
  // A box with the program's title, moveable and modal for the application; any thread.
  IMessageBox::Response showMessageBox(const IString& text, unsigned long style);
  void showAbout();
  void confirmStop();
  void loadResults();
  void saveResults();
  void chooseFont();
};
