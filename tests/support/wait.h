// Waiting in tests: the user-interface thread keeps pumping events while it waits, since a worker's
// window calls are carried out there. Every wait is bounded.
#pragma once

#include <QCoreApplication>
#include <chrono>

// True once done() holds; false when timeout passed first.
template <class Predicate>
bool waitUntil(Predicate done, std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

// Pumps events for the whole time; for checking that something does not happen.
inline void pumpEventsFor(std::chrono::milliseconds time) {
  waitUntil([] { return false; }, time);
}
