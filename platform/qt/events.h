// Offering an event to the handlers of a window. Private to the layer.
#pragma once

#include <algorithm>
#include <vector>

#include "platform/IHandler.h"
#include "platform/IWindow.h"

// Offers an event to the window's handlers of kind H, the last attached first, until one returns
// true; the result says whether one did. A handler counts for kind H only when it was attached as an
// H: a window class that is several handlers at once gets each event once, through the right base.
template <class H, class F>
bool offerEvent(IWindow* window, F&& call) {
  if (!window) return false;
  const std::vector<IHandler*> handlers = window->handlers();  // a handler may detach while it runs
  for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
    IHandler* attached = *it;
    const std::vector<IHandler*>& now = window->handlers();
    if (std::find(now.begin(), now.end(), attached) == now.end()) continue;
    H* handler = dynamic_cast<H*>(attached);
    if (!handler || static_cast<IHandler*>(handler) != attached) continue;
    if (call(*handler)) return true;
  }
  return false;
}

// A command to the window's command handlers: onSystemCommand for a system command, else onCommand.
inline bool offerCommand(IWindow* window, unsigned long id, ICommandEvent::Source source, bool system) {
  ICommandEvent event(id, source, window);
  return offerEvent<ICommandHandler>(
      window, [&](ICommandHandler& h) { return system ? h.onSystemCommand(event) : h.onCommand(event); });
}
