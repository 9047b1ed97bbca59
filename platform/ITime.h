// Time of day, as seconds since midnight.
#pragma once

#include "platform/IString.h"

class ITime {
 public:
  explicit ITime(long secondsSinceMidnight) : seconds_(secondsSinceMidnight) {}
  long asSeconds() const { return seconds_; }
  // Formats with a strftime-like format; "%X" gives HH:MM:SS on a 24-hour clock.
  IString asString(const char* format = "%X") const;

 private:
  long seconds_;
};
