// IString: the platform's byte string. Bytes, not characters: nothing here decodes text.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class IString {
 public:
  IString() = default;
  IString(const char* text) : s_(text ? text : "") {}  // NOLINT: implicit, as the platform's own
  IString(const char* text, std::size_t length) : s_(text, length) {}
  IString(std::string text) : s_(std::move(text)) {}  // NOLINT
  // Decimal text of a number, a minus sign in front of a negative one.
  static IString fromInt(long value) { return IString(std::to_string(value)); }

  std::size_t length() const { return s_.size(); }
  std::size_t size() const { return s_.size(); }
  bool isEmpty() const { return s_.empty(); }
  const char* c_str() const { return s_.c_str(); }
  const std::string& str() const { return s_; }
  // 0-based byte access.
  char at(std::size_t i) const { return s_[i]; }

  IString& operator+=(const IString& other) { s_ += other.s_; return *this; }
  IString& operator+=(char c) { s_ += c; return *this; }
  friend IString operator+(IString a, const IString& b) { a += b; return a; }
  friend bool operator==(const IString& a, const IString& b) { return a.s_ == b.s_; }

  // Words: maximal runs of bytes other than blank, tab, LF, VT, FF and CR, counted from 1.
  unsigned numWords() const;
  IString word(unsigned n) const;  // empty when there is no word n
  // All words in order, in one pass: for going through every word of a long line.
  std::vector<IString> words() const;

  // Position (from 1) of the first c at or after startPos (from 1); 0 when there is none.
  std::size_t indexOf(char c, std::size_t startPos = 1) const;

  // Removes the whole trailing run of c.
  IString& stripTrailing(char c);

 private:
  std::string s_;
};
