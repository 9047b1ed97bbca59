/*
 * Splits a byte string into words and searches it by positions counted from 1. The word methods
 * share one separator test, so their counts and numbering agree.
 */
#include "platform/IString.h"

namespace {
bool isWordSeparator(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
}  // namespace

unsigned IString::numWords() const {
  unsigned count = 0;
  // Counts a word at its first byte only, so runs of separators add nothing: " a  bc" gives 2.
  bool inWord = false;
  for (unsigned char c : s_) {
    if (isWordSeparator(c)) {
      inWord = false;
    } else if (!inWord) {
      inWord = true;
      ++count;
    }
  }
  return count;
}

std::vector<IString> IString::words() const {
  std::vector<IString> out;
  std::size_t i = 0;
  while (i < s_.size()) {
    while (i < s_.size() && isWordSeparator(static_cast<unsigned char>(s_[i]))) ++i;
    // Trailing separators end here, before an empty word could be added.
    if (i == s_.size()) break;
    const std::size_t start = i;
    while (i < s_.size() && !isWordSeparator(static_cast<unsigned char>(s_[i]))) ++i;
    out.emplace_back(s_.substr(start, i - start));
  }
  return out;
}

IString IString::word(unsigned n) const {
  unsigned count = 0;
  std::size_t i = 0;
  while (i < s_.size()) {
    while (i < s_.size() && isWordSeparator(static_cast<unsigned char>(s_[i]))) ++i;
    if (i == s_.size()) break;
    std::size_t start = i;
    while (i < s_.size() && !isWordSeparator(static_cast<unsigned char>(s_[i]))) ++i;
    // The count is at least 1 here, so word(0) matches nothing and comes back empty.
    if (++count == n) return IString(s_.substr(start, i - start));
  }
  return IString();
}

std::size_t IString::indexOf(char c, std::size_t startPos) const {
  if (startPos == 0) startPos = 1;
  if (startPos > s_.size()) return 0;
  // Converts to the 0-based find and back: 'c' in "abc" from position 2 is searched from index 1,
  // found at 2 and returned as 3.
  std::size_t pos = s_.find(c, startPos - 1);
  return pos == std::string::npos ? 0 : pos + 1;
}

IString& IString::stripTrailing(char c) {
  std::size_t end = s_.size();
  while (end > 0 && s_[end - 1] == c) --end;
  s_.resize(end);
  return *this;
}
