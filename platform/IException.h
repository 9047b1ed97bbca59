// IException: how the platform reports its failures. The text says what failed.
#pragma once

#include <exception>
#include <string>

class IException : public std::exception {
 public:
  explicit IException(std::string text) : text_(std::move(text)) {}
  const char* text() const { return text_.c_str(); }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  std::string text_;
};
