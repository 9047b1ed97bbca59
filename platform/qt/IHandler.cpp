/*
 * Links handlers and windows in both directions through plain pointers, so both lists must change
 * together and a destroyed handler removes itself from its windows.
 */
#include "platform/IHandler.h"

#include <algorithm>

#include "platform/IWindow.h"

namespace {
template <class T>
void eraseValue(std::vector<T*>& list, T* value) {
  list.erase(std::remove(list.begin(), list.end(), value), list.end());
}
}  // namespace

IHandler::~IHandler() {
  for (IWindow* window : windows_) eraseValue(window->handlers_, this);
}

IHandler& IHandler::handleEventsFor(IWindow* window) {
  // A repeated call for the same window changes neither list.
  if (!window || std::find(windows_.begin(), windows_.end(), window) != windows_.end()) return *this;
  windows_.push_back(window);
  window->handlers_.push_back(this);
  return *this;
}

IHandler& IHandler::stopHandlingEventsFor(IWindow* window) {
  if (!window) return *this;
  eraseValue(windows_, window);
  eraseValue(window->handlers_, this);
  return *this;
}
