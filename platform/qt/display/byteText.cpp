#include "platform/qt/display/byteText.h"

#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char16_t escapeFirst = 0xF780;  // byte 0x80; byte 0xFF is U+F7FF
constexpr char16_t escapeLast = 0xF7FF;

bool mustEscape(char32_t cp) {
  return (cp >= escapeFirst && cp <= escapeLast) || cp == 0x2028 || cp == 0x2029 || cp == 0xFDD0 || cp == 0xFDD1;
}

// Length of the valid UTF-8 sequence at p (at most n bytes), 0 when there is none; its code point in cp.
std::size_t utf8Sequence(const unsigned char* p, std::size_t n, char32_t& cp) {
  const unsigned char c = p[0];
  std::size_t len;
  char32_t min;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2, min = 0x80, cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3, min = 0x800, cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4, min = 0x10000, cp = c & 0x07;
  } else {
    return 0;
  }
  if (len > n) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

// Writes cp as one UTF-16 unit or a surrogate pair; returns the end of what was written.
char16_t* putUtf16(char16_t* out, char32_t cp) {
  if (cp < 0x10000) {
    *out++ = static_cast<char16_t>(cp);
    return out;
  }
  cp -= 0x10000;
  *out++ = static_cast<char16_t>(0xD800 + (cp >> 10));
  *out++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  return out;
}

// Decodes bytes: a valid UTF-8 character that keep(code point) accepts stands as itself, every other
// byte of 0x80 and above as the unit other(byte). With lineEnds, CR LF and a lone CR become "\n".
template <typename Keep, typename Other>
QString decoded(const char* bytes, std::size_t length, bool lineEnds, Keep keep, Other other) {
  // Every byte gives at most one UTF-16 unit (a four-byte sequence gives two).
  QString text(static_cast<qsizetype>(length), Qt::Uninitialized);
  char16_t* out = reinterpret_cast<char16_t*>(text.data());
  char16_t* const start = out;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  const unsigned char* const end = p + length;
  while (p < end) {
    const unsigned char c = *p;
    if (c < 0x80) {
      if (c == '\r' && lineEnds) {
        *out++ = u'\n';
        p += (p + 1 < end && p[1] == '\n') ? 2 : 1;
      } else {
        *out++ = c;
        ++p;
      }
      continue;
    }
    char32_t cp = 0;
    const std::size_t len = utf8Sequence(p, static_cast<std::size_t>(end - p), cp);
    if (len == 0 || !keep(cp)) {
      *out++ = other(c);
      ++p;
    } else {
      out = putUtf16(out, cp);
      p += len;
    }
  }
  text.truncate(out - start);
  return text;
}

}  // namespace

QString textFromBytes(const char* bytes, std::size_t length, bool lineEnds) {
  return decoded(
      bytes, length, lineEnds, [](char32_t cp) { return !mustEscape(cp); },
      [](unsigned char c) { return static_cast<char16_t>(escapeFirst + (c - 0x80)); });
}

void appendBytesOfText(std::string& out, const QChar* text, std::size_t length, const char* lineEnd) {
  const auto* p = reinterpret_cast<const char16_t*>(text);
  const char16_t* const end = p + length;
  out.reserve(out.size() + length + length / 16);
  while (p < end) {
    const char16_t u = *p++;
    if (u < 0x80) {
      if (u == u'\n') {
        out += lineEnd;
      } else {
        out += static_cast<char>(u);
      }
    } else if (u >= escapeFirst && u <= escapeLast) {
      out += static_cast<char>(u - escapeFirst + 0x80);
    } else if (u == 0x2029 || u == 0x2028) {
      out += lineEnd;
    } else {
      char32_t cp = u;
      if (u >= 0xD800 && u <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF) {
        cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (*p++ - 0xDC00);
      } else if (u >= 0xD800 && u <= 0xDFFF) {
        cp = 0xFFFD;  // a lone surrogate has no UTF-8 form
      }
      if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
      } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      }
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
}

QString textForOtherPrograms(const char* bytes, std::size_t length) {
  return decoded(
      bytes, length, false, [](char32_t) { return true; },
      [](unsigned char c) { return c >= 0xA0 ? static_cast<char16_t>(c) : u'\uFFFD'; });
}

std::size_t utf8Length(const unsigned char* p, std::size_t n) {
  char32_t cp = 0;
  return n == 0 ? 0 : utf8Sequence(p, n, cp);
}

void appendWithLineFeeds(std::string& out, const char* bytes, std::size_t length, bool& afterCR) {
  const std::size_t old = out.size();
  out.append(bytes, length);
  out.resize(old + copyWithLineFeeds(out.data() + old, length, out.data() + old, afterCR, nullptr, 0));
}

#if defined(__SSE2__)
namespace {

// Where the 64 bytes at p hold a CR and where an LF: bit i stands for byte i.
struct LineEndBits {
  std::uint64_t cr = 0;
  std::uint64_t lf = 0;
};

std::uint64_t maskOf(__m128i block, __m128i byte) {
  return static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, byte)));
}

LineEndBits lineEndBits(const char* p) {
  const __m128i crs = _mm_set1_epi8('\r');
  const __m128i lfs = _mm_set1_epi8('\n');
  const auto* blocks = reinterpret_cast<const __m128i*>(p);
  const __m128i b0 = _mm_loadu_si128(blocks);
  const __m128i b1 = _mm_loadu_si128(blocks + 1);
  const __m128i b2 = _mm_loadu_si128(blocks + 2);
  const __m128i b3 = _mm_loadu_si128(blocks + 3);
  return {maskOf(b0, crs) | maskOf(b1, crs) << 16 | maskOf(b2, crs) << 32 | maskOf(b3, crs) << 48,
          maskOf(b0, lfs) | maskOf(b1, lfs) << 16 | maskOf(b2, lfs) << 32 | maskOf(b3, lfs) << 48};
}

// Copies n bytes sixteen at a time: up to 15 bytes past them are read and written too.
void copyLoosely(char* to, const char* from, std::size_t n) {
  for (std::size_t i = 0; i < n; i += 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
  }
}

// The bulk of copyWithLineFeeds between buffers that do not overlap, 64 bytes at a time with every
// line end in them handled from their bits: no byte is looked at alone. Stops with fewer than 80
// bytes left, so that a loose copy never reads past the end nor writes past what the rest will need.
void copyBlocksWithLineFeeds(const char*& src, const char* end, char*& dst, char* to,
                             std::vector<std::size_t>* lineBreaks, std::size_t base) {
  std::uint64_t afterCR = 0;  // 1 when the byte before the block is a CR
  while (end - src >= 80) {
    const LineEndBits bits = lineEndBits(src);
    const std::uint64_t dropped = bits.lf & ((bits.cr << 1) | afterCR);  // the LF of a CR LF
    const std::uint64_t breaks = (bits.cr | bits.lf) & ~dropped;         // each one "\n"
    afterCR = bits.cr >> 63;
    // The bytes between the dropped LFs are copied; each line end becomes "\n" once all are.
    char* const out = dst;
    std::size_t from = 0;
    unsigned breakAt[64];
    unsigned breakCount = 0;
    for (std::uint64_t rest = dropped | breaks; rest != 0; rest &= rest - 1) {
      const auto at = static_cast<std::size_t>(std::countr_zero(rest));
      if ((dropped >> at & 1) == 0) {
        breakAt[breakCount++] = static_cast<unsigned>(dst - out + (at - from));
        continue;
      }
      copyLoosely(dst, src + from, at - from);
      dst += at - from;
      from = at + 1;
    }
    copyLoosely(dst, src + from, 64 - from);
    dst += 64 - from;
    for (unsigned i = 0; i < breakCount; ++i) {
      out[breakAt[i]] = '\n';
      if (lineBreaks) lineBreaks->push_back(base + static_cast<std::size_t>(out - to) + breakAt[i] + 1);
    }
    src += 64;
  }
  if (afterCR != 0 && *src == '\n') ++src;
}

}  // namespace
#endif

std::size_t copyWithLineFeeds(const char* from, std::size_t length, char* to, bool& afterCR,
                              std::vector<std::size_t>* lineBreaks, std::size_t base) {
  const char* src = from;
  const char* const end = from + length;
  char* dst = to;
  if (src < end && afterCR && *src == '\n') ++src;  // the LF of a CR LF split between two pieces
  afterCR = false;
#if defined(__SSE2__)
  if (to + length <= from || from + length <= to) copyBlocksWithLineFeeds(src, end, dst, to, lineBreaks, base);
#endif
  // Sixteen bytes at a time while they hold no line end: one pass at memory speed, also for short lines.
  typedef unsigned char Block __attribute__((vector_size(16)));
  constexpr std::size_t blockBytes = sizeof(Block);
  while (src < end) {
    std::size_t plain = 0;
    if (static_cast<std::size_t>(end - src) >= blockBytes) {
      Block block;
      std::memcpy(&block, src, blockBytes);
      const Block ends = (block == '\r') | (block == '\n');
      std::uint64_t halves[2];
      std::memcpy(halves, &ends, blockBytes);
      if ((halves[0] | halves[1]) == 0) {
        std::memcpy(dst, &block, blockBytes);  // dst never passes src: nothing unread is overwritten
        dst += blockBytes;
        src += blockBytes;
        continue;
      }
      while (src[plain] != '\r' && src[plain] != '\n') ++plain;
    } else {
      while (src + plain < end && src[plain] != '\r' && src[plain] != '\n') ++plain;
    }
    std::memmove(dst, src, plain);
    dst += plain;
    src += plain;
    if (src == end) break;
    const char c = *src++;
    *dst++ = '\n';
    if (lineBreaks) lineBreaks->push_back(base + static_cast<std::size_t>(dst - to));
    if (c == '\r') {
      if (src == end) {
        afterCR = true;
      } else if (*src == '\n') {
        ++src;
      }
    }
  }
  return static_cast<std::size_t>(dst - to);
}

QString textForDisplay(const char* bytes, std::size_t length, std::vector<std::uint32_t>& unitByte) {
  QString text(static_cast<qsizetype>(length), Qt::Uninitialized);
  char16_t* out = reinterpret_cast<char16_t*>(text.data());
  char16_t* const start = out;
  unitByte.clear();
  unitByte.reserve(length + 1);
  const auto* const first = reinterpret_cast<const unsigned char*>(bytes);
  const auto* p = first;
  const unsigned char* const end = p + length;
  while (p < end) {
    const auto at = static_cast<std::uint32_t>(p - first);
    const unsigned char c = *p;
    if (c < 0x80) {
      unitByte.push_back(at);
      *out++ = c == '\t' || (c >= 0x20 && c < 0x7F) ? c : (c == 0x7F ? u'\u2421' : static_cast<char16_t>(0x2400 + c));
      ++p;
      continue;
    }
    char32_t cp = 0;
    const std::size_t len = utf8Sequence(p, static_cast<std::size_t>(end - p), cp);
    if (len == 0) {
      unitByte.push_back(at);
      *out++ = u'\uFFFD';
      ++p;
    } else if (cp >= 0x10000) {
      cp -= 0x10000;
      unitByte.push_back(at);
      unitByte.push_back(at);
      *out++ = static_cast<char16_t>(0xD800 + (cp >> 10));
      *out++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
      p += len;
    } else {
      unitByte.push_back(at);
      *out++ = (cp == 0x2028 || cp == 0x2029) ? u'\uFFFD' : static_cast<char16_t>(cp);
      p += len;
    }
  }
  unitByte.push_back(static_cast<std::uint32_t>(length));
  text.truncate(out - start);
  return text;
}
