// Carrying a window operation out on the user-interface thread. Private to the layer.
#pragma once

#include <functional>
#include <type_traits>

// Whether the calling thread is the user-interface thread (the application object is made if need be).
bool onUserInterfaceThread();

// Runs op on the user-interface thread: directly when called there, else as a blocking queued call
// that returns when op is done. The user-interface thread never waits for a worker.
void onUiThread(const std::function<void()>& op);

// Same, returning op's result.
template <class F>
auto onUiThreadResult(F&& f) -> decltype(f()) {
  using R = decltype(f());
  if constexpr (std::is_void_v<R>) {
    onUiThread(std::function<void()>(f));
  } else {
    R result{};
    onUiThread([&] { result = f(); });
    return result;
  }
}

// Creates the QApplication on first use (widgets may be built before main hands over its arguments).
void ensureQtApplication();
