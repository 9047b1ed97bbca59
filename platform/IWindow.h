// IWindow: the base of every window of the layer. Every operation may be called from any thread:
// from a worker it is carried out on the user-interface thread and returns when it is done there.
#pragma once

#include <vector>

#include "platform/IColor.h"
#include "platform/IFont.h"
#include "platform/IHandler.h"
#include "platform/IString.h"

struct NativeWindow;  // the layer's own, defined in platform/qt/

class IWindow {
 public:
  enum ColorArea { background, foreground };

  virtual ~IWindow();
  IWindow(const IWindow&) = delete;
  IWindow& operator=(const IWindow&) = delete;

  unsigned long id() const { return id_; }
  IWindow& show();
  IWindow& hide();
  bool isVisible() const;
  IWindow& setFocus();
  bool hasFocus() const;

  IWindow& setFont(const IFont& font);
  IWindow& setForegroundColor(const IColor& color);
  IWindow& setBackgroundColor(const IColor& color);
  IColor foregroundColor() const;
  IColor backgroundColor() const;
  // The area takes the application palette's colour again.
  IWindow& resetColor(ColorArea area);

  // For the layer only.
  NativeWindow* native() const { return native_; }
  const std::vector<IHandler*>& handlers() const { return handlers_; }

 protected:
  explicit IWindow(unsigned long id) : id_(id) {}
  void setNative(NativeWindow* native) { native_ = native; }

 private:
  friend class IHandler;
  unsigned long id_;
  NativeWindow* native_ = nullptr;
  std::vector<IHandler*> handlers_;
};
