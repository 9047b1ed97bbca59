#include "platform/clock.h"

#include <ctime>
#include <mutex>
#include <utility>

namespace {
// Function-local statics: the program-wide state reads the clock during static initialisation, before
// any global of this file need have been constructed.
std::mutex& sourceMutex() {
  static std::mutex mutex;
  return mutex;
}

std::function<LocalTime()>& testSource() {
  static std::function<LocalTime()> source;
  return source;
}

LocalTime systemLocalTime() {
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  return LocalTime{parts.tm_year + 1900, parts.tm_yday, parts.tm_hour, parts.tm_min, parts.tm_sec};
}
}  // namespace

LocalTime currentLocalTime() {
  std::function<LocalTime()> source;
  {
    std::lock_guard<std::mutex> lock(sourceMutex());
    source = testSource();
  }
  return source ? source() : systemLocalTime();
}

void setClockSourceForTest(std::function<LocalTime()> source) {
  std::lock_guard<std::mutex> lock(sourceMutex());
  testSource() = std::move(source);
}
