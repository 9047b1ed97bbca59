/*
 * Trims strings in place and returns the same reference, so calls can be nested, as in
 * stripTrailingSeparators(stripBlanks(path)).
 */
#include "app/blanks.h"

#include <string>

int isBlank(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

IString& stripTrailingBlanks(IString& text) {
  std::string s = text.str();
  while (!s.empty() && isBlank(static_cast<unsigned char>(s.back()))) s.pop_back();
  text = IString(std::move(s));
  return text;
}

IString& stripBlanks(IString& text) {
  stripTrailingBlanks(text);
  const std::string& s = text.str();
  // A text of blanks only is already empty after the trailing pass, so the scan stops at once and
  // the result is empty.
  std::size_t start = 0;
  while (start < s.size() && isBlank(static_cast<unsigned char>(s[start]))) ++start;
  text = IString(s.substr(start));
  return text;
}

IString& stripTrailingSeparators(IString& text) {
  // The root directory is all separator: keep the one that names it.
  const bool root = !text.isEmpty() && text.at(0) == '/';
  text.stripTrailing('/');
  if (root && text.isEmpty()) text = IString("/");
  return text;
}
