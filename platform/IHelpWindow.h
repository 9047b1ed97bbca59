// Help: panels from a help file in the small help-markup subset, shown by panel id.
#pragma once

#include <memory>
#include <vector>

#include "platform/IHandler.h"
#include "platform/IString.h"

class IFrameWindow;

class IHelpWindow {
 public:
  // helpTableId: the help table of the program's resources; associated with the frame.
  IHelpWindow(unsigned long helpTableId, IFrameWindow* associatedFrame);
  ~IHelpWindow();

  // Loads the help file(s), blank-separated names looked up in the current directory, then in the
  // directories of $HELP, then beside the executable. Throws IException when one is missing or unreadable
  // or does not parse (the text names the file and line).
  IHelpWindow& addLibraries(const IString& names);
  IHelpWindow& setTitle(const IString& title);
  IString title() const;
  bool hasLibrary() const;

  // Shows panel id; false when there is no such panel.
  bool showPanel(unsigned long panelId);
  bool showHelpForItem(unsigned long itemId);  // through the help subtable of the associated frame
  // Through the help subtable that the help table gives window windowId (a dialog's control), or the
  // associated frame's when the table does not list that window.
  bool showHelpForItem(unsigned long itemId, unsigned long windowId);
  void showGeneralHelp();  // the extended help panel of the active window
  void showIndex();        // every panel by title
  bool isShowing() const;
  unsigned long currentPanel() const;  // 0 when none

  // The help window associated with this frame, or with its owner chain; null when none.
  static IHelpWindow* helpWindowFor(const IFrameWindow* frame);

  struct Impl;

 private:
  std::unique_ptr<Impl> d_;
};

// Attached to a frame: F1 on a highlighted menu item or a focused dialog control shows its panel;
// the system commands "General help" and "Help index" go to the help window.
class IHelpHandler : public ICommandHandler {
 public:
  IHelpHandler() = default;
  bool onSystemCommand(ICommandEvent& event) override;
};

// System command ids of the help pull-down.
constexpr unsigned long SC_HELPEXTENDED = 32788;
constexpr unsigned long SC_HELPINDEX = 32787;
