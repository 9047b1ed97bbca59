#include "platform/ITime.h"

#include <string>

namespace {
constexpr long secondsPerDay = 86400;

void appendTwoDigits(std::string& out, long value) {
  out += static_cast<char>('0' + value / 10);
  out += static_cast<char>('0' + value % 10);
}
}  // namespace

// Knows %X (HH:MM:SS, 24-hour), %H, %M, %S and %%; any other character is copied. No locale is consulted:
// the report's times look the same everywhere.
IString ITime::asString(const char* format) const {
  long s = seconds_ % secondsPerDay;
  if (s < 0) s += secondsPerDay;
  const long hours = s / 3600;
  const long minutes = (s % 3600) / 60;
  const long seconds = s % 60;

  std::string out;
  for (const char* p = format ? format : ""; *p; ++p) {
    if (*p != '%' || p[1] == '\0') {
      out += *p;
      continue;
    }
    switch (*++p) {
      case 'X':
        appendTwoDigits(out, hours);
        out += ':';
        appendTwoDigits(out, minutes);
        out += ':';
        appendTwoDigits(out, seconds);
        break;
      case 'H': appendTwoDigits(out, hours); break;
      case 'M': appendTwoDigits(out, minutes); break;
      case 'S': appendTwoDigits(out, seconds); break;
      case '%': out += '%'; break;
      default:
        out += '%';
        out += *p;
        break;
    }
  }
  return IString(std::move(out));
}
