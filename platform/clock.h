// The local clock, behind one indirection so tests can set the time.
#pragma once

#include <functional>

struct LocalTime {
  int year;       // full year, e.g. 1997
  int dayOfYear;  // counted from 0, as the standard library counts it
  int hour;
  int minute;
  int second;
};

// The current local date and time.
LocalTime currentLocalTime();

// Tests only: every later currentLocalTime() returns source(); an empty function restores the real clock.
void setClockSourceForTest(std::function<LocalTime()> source);
