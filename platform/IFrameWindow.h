// IFrameWindow: a top-level frame (title bar, system menu, sizing border) with a client window.
#pragma once

#include <memory>

#include "platform/IWindow.h"
#include "platform/geometry.h"

class IFrameWindow : public IWindow {
 public:
  enum Style : unsigned long {
    defaultStyle = 0x1,   // title bar, system menu, min/max buttons, sizing border, window-list entry
    minimizedIcon = 0x2,  // load icon <resource id> as the frame's icon
    accelerator = 0x4,    // load accelerator table <resource id> as the frame's keys
  };

  // parent null: the desktop. The frame is built invisible.
  IFrameWindow(unsigned long resourceId, IWindow* parent, IWindow* owner, const IRectangle& rect,
               unsigned long style);
  ~IFrameWindow() override;

  // Where the shell would put a new top-level window, and its size.
  static IRectangle nextShellRect();
  // The primary screen's area for windows (without panels and docks).
  static IRectangle desktopWorkArea();

  IFrameWindow& setClient(IWindow* client);
  IWindow* client() const;

  // Called on another thread, the change is posted, not waited for; one still pending when the next
  // comes is replaced by it. iconId tells the icon last set, pending or shown.
  IFrameWindow& setIcon(unsigned long iconResourceId);
  unsigned long iconId() const;

  // Lower-left corner and size, in the platform's convention.
  IPoint position() const;
  ISize size() const;
  IFrameWindow& moveTo(const IPoint& point);
  IFrameWindow& sizeTo(const ISize& size);

  // What the title bar shows now.
  IString titleBarText() const;

  // Closing a frame that is not modal ends the message loop.
  void close();
};

// The frame icon by icon resource id (100 normal, 101 the activity indicator's other picture).
inline void setFrameIcon(IFrameWindow& frame, unsigned long iconResourceId) { frame.setIcon(iconResourceId); }
