#include "platform/IDate.h"

// Julian day number of a Gregorian date (Fliegel and Van Flandern's integer form). Months before March
// are counted at the end of the previous year, so the leap day is the last day of the shifted year.
long dayNumber(int month, int day, int year) {
  const long a = (14 - month) / 12;
  const long y = static_cast<long>(year) + 4800 - a;
  const long m = month + 12 * a - 3;
  return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

long dayNumber(int year, int dayOfYear) { return dayNumber(1, 1, year) + dayOfYear - 1; }
