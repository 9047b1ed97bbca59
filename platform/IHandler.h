// Event handlers. A handler is attached to windows; a window offers each event to its handlers,
// the last attached first, until one returns true.
#pragma once

#include <vector>

class IWindow;

class ICommandEvent {
 public:
  enum Source { menu, accelerator, pushButton, other };
  ICommandEvent(unsigned long commandId, Source source, IWindow* window)
      : id_(commandId), source_(source), window_(window) {}
  unsigned long commandId() const { return id_; }
  Source source() const { return source_; }
  IWindow* window() const { return window_; }

 private:
  unsigned long id_;
  Source source_;
  IWindow* window_;
};

class IMenuEvent {
 public:
  explicit IMenuEvent(unsigned long menuId) : id_(menuId) {}
  // Id of the pull-down about to be shown.
  unsigned long menuId() const { return id_; }

 private:
  unsigned long id_;
};

class IMouseClickEvent {
 public:
  enum MouseButton { button1, button2, button3 };
  enum MouseAction { click, doubleClick, down, up };
  IMouseClickEvent(MouseButton button, MouseAction action) : button_(button), action_(action) {}
  MouseButton mouseButton() const { return button_; }
  MouseAction mouseAction() const { return action_; }

 private:
  MouseButton button_;
  MouseAction action_;
};

class IHandler {
 public:
  virtual ~IHandler();
  IHandler& handleEventsFor(IWindow* window);
  IHandler& stopHandlingEventsFor(IWindow* window);

 protected:
  IHandler() = default;

 private:
  friend class IWindow;
  std::vector<IWindow*> windows_;
};

class ICommandHandler : public IHandler {
 public:
  // Application commands (menu items, accelerators, push buttons).
  virtual bool onCommand(ICommandEvent&) { return false; }
  // System commands (the help manager's items among them).
  virtual bool onSystemCommand(ICommandEvent&) { return false; }
};

class IMenuHandler : public IHandler {
 public:
  // A pull-down of the window is about to be shown.
  virtual bool onMenuShowing(IMenuEvent&) { return false; }
};

class IMouseClickHandler : public IHandler {
 public:
  virtual bool onMouseClicked(IMouseClickEvent&) { return false; }
};
