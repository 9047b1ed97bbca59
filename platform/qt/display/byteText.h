// Bytes to display text and back. Text is shown as UTF-8; a byte that is not part of valid UTF-8 becomes
// a private-use character of its own (U+F780 + byte - 0x80) and turns back into that byte on the way
// out, so any file survives the trip through the display. Private to the layer.
#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/IString.h"

// Decodes bytes. With lineEnds, CR LF, a lone CR and a lone LF each become one "\n".
// Valid UTF-8 that spells one of the escape characters, or a character the text document treats as
// structure (U+2028, U+2029, U+FDD0, U+FDD1), is escaped byte by byte as well, so nothing read is lost.
QString textFromBytes(const char* bytes, std::size_t length, bool lineEnds = true);
inline QString textFromBytes(const IString& bytes) { return textFromBytes(bytes.c_str(), bytes.length()); }

// Encodes text back to bytes, appending to out; each "\n", U+2029 (paragraph end) and U+2028 (line break
// within a paragraph) is written as lineEnd.
void appendBytesOfText(std::string& out, const QChar* text, std::size_t length, const char* lineEnd = "\n");
inline IString bytesFromText(const QString& text) {
  std::string out;
  appendBytesOfText(out, text.constData(), static_cast<std::size_t>(text.size()));
  return IString(std::move(out));
}

// The text that other programs are given for bytes: valid UTF-8 as it stands; a byte that is not
// becomes its Latin-1 character where that is a printable one (0xA0 to 0xFF), else U+FFFD.
QString textForOtherPrograms(const char* bytes, std::size_t length);

// The length of the valid UTF-8 sequence at p (at most n bytes), 0 when there is none.
std::size_t utf8Length(const unsigned char* p, std::size_t n);
// Whether c continues a UTF-8 sequence rather than starting one.
inline bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Appends bytes to out with CR LF, a lone CR and a lone LF each turned into one "\n". For text that
// comes in pieces: afterCR carries from one piece to the next whether the last byte was a CR.
void appendWithLineFeeds(std::string& out, const char* bytes, std::size_t length, bool& afterCR);
// The same from from to to (to may be from itself): returns the length written. lineBreaks, when
// given, receives the offset just after each "\n" written, counted from base.
std::size_t copyWithLineFeeds(const char* from, std::size_t length, char* to, bool& afterCR,
                              std::vector<std::size_t>* lineBreaks, std::size_t base);

// The text shown for bytes without line ends: a byte that is not valid UTF-8 shows as U+FFFD and a
// control character other than tab as its visible symbol, one character each. unitByte receives the
// byte offset of each UTF-16 unit of the result, and the length of bytes after the last.
QString textForDisplay(const char* bytes, std::size_t length, std::vector<std::uint32_t>& unitByte);
