#include "engine/pattern.h"

#include <cstring>

#include "app/programState.h"
#include "platform/memory.h"

PatternToken* tokenHead = nullptr;

namespace {
RequiredLiteral required{nullptr, 0, 0};

bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }

// How common a byte is in text, roughly: the higher, the more false starts it would give.
int commonness(char c) {
  static constexpr char lettersByFrequency[] = "etaoinsrhldcumfpgwybvkxjqz";
  if (c == ' ') return 100;
  if (c == '\t') return 60;
  if (isLower(c) || isUpper(c)) {
    const char lower = isUpper(c) ? static_cast<char>(c - 'A' + 'a') : c;
    const int rank = static_cast<int>(std::strchr(lettersByFrequency, lower) - lettersByFrequency);
    // A folded search looks for a letter twice, once in each case.
    if (caseFlag == 0) return 95 - rank / 2;
    return isLower(c) ? 90 - rank : 40 - rank / 2;
  }
  if (c >= '0' && c <= '9') return 50;
  // Names in source code are full of it: as common there as the middle of the letters.
  if (c == '_') return 77;
  if (static_cast<unsigned char>(c) < 128 && std::strchr("_(),;.*=-/\"'{}<>#:", c) != nullptr) return 55;
  return 10;
}

RequiredLiteral requiredLiteralOf(const PatternToken* head) {
  RequiredLiteral literal{nullptr, 0, 0};
  for (const PatternToken* token = head; token; token = token->next) {
    if (token->skip != 0) continue;
    const std::size_t length = std::strlen(token->text);
    if (length > literal.length) literal = RequiredLiteral{token->text, length, 0};
  }
  for (std::size_t i = 1; i < literal.length; ++i) {
    if (commonness(literal.text[i]) < commonness(literal.text[literal.rare])) literal.rare = i;
  }
  return literal;
}

// An ABSOLUTE list's one text is the caller's pattern buffer, which the list must never release.
bool headTextIsBorrowed = false;

PatternToken* newToken() {
  auto* token = static_cast<PatternToken*>(allocateMemory(sizeof(PatternToken)));
  if (token) *token = PatternToken{nullptr, 0, nullptr};
  return token;
}

void releaseList(PatternToken* head, bool textBorrowed) {
  while (head) {
    PatternToken* next = head->next;
    if (!textBorrowed) releaseMemory(head->text);
    releaseMemory(head);
    head = next;
  }
}

// Drops the previous search's list, so the old one is neither leaked nor matched after a failed compile.
void releaseCompiledList() {
  releaseList(tokenHead, headTextIsBorrowed);
  tokenHead = nullptr;
  required = RequiredLiteral{nullptr, 0, 0};
  headTextIsBorrowed = false;
}

CompileResult compileAbsolute(char* pattern) {
  PatternToken* token = newToken();
  if (!token) return CompileResult::memory1;
  token->text = pattern;
  tokenHead = token;
  headTextIsBorrowed = true;
  return CompileResult::ok;
}

// Builds the list into head; each completed token is followed by a spare record, the one being filled.
CompileResult compileWildCards(const char* position, PatternToken*& head) {
  head = newToken();
  if (!head) return CompileResult::memory2;
  PatternToken* filling = head;
  PatternToken* lastCompleted = nullptr;

  while (*position != '\0') {
    const std::size_t n = std::strcspn(position, "*?");
    if (n > 0) {
      auto* text = static_cast<char*>(allocateMemory(n + 1));
      if (!text) return CompileResult::memory4;
      std::memcpy(text, position, n);
      text[n] = '\0';
      filling->text = text;
      filling->skip = 0;
      position += n;
      PatternToken* spare = newToken();
      if (!spare) return CompileResult::memory5;
      filling->next = spare;
      lastCompleted = filling;
      filling = spare;
    } else if (*position == '*') {
      ++position;
    } else {
      filling->skip = 1;
      ++position;
      while (*position == '?') {
        ++filling->skip;
        ++position;
      }
      PatternToken* spare = newToken();
      if (!spare) return CompileResult::memory3;
      filling->next = spare;
      lastCompleted = filling;
      filling = spare;
    }
  }

  if (!lastCompleted) return CompileResult::invalidPattern;
  lastCompleted->next = nullptr;
  releaseMemory(filling);  // the unused spare at the end
  return CompileResult::ok;
}
}  // namespace

void foldToUpper(char* text) {
  for (; *text; ++text) {
    if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 'a' + 'A');
  }
}

void foldToUpper(const char* from, char* to, std::size_t count) {
  // Eight bytes at a time: a byte's high bit in lower ends up set when it is one of a-z.
  constexpr std::uint64_t ones = 0x0101010101010101ull;
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    std::uint64_t bytes;
    std::memcpy(&bytes, from + i, 8);
    const std::uint64_t low7 = bytes & (0x7f * ones);
    const std::uint64_t atLeastA = low7 + (0x80 - 'a') * ones;
    const std::uint64_t aboveZ = low7 + (0x80 - 'z' - 1) * ones;
    const std::uint64_t lower = atLeastA & ~aboveZ & ~bytes & (0x80 * ones);
    bytes ^= lower >> 2;  // 0x20, the bit between the two cases
    std::memcpy(to + i, &bytes, 8);
  }
  for (; i < count; ++i) {
    const char c = from[i];
    to[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
}

const RequiredLiteral& requiredLiteral() { return required; }

CompileResult compilePattern(char* pattern) {
  releaseCompiledList();
  if (caseFlag == 0) foldToUpper(pattern);
  CompileResult result;
  if (absFlag != 0) {
    result = compileAbsolute(pattern);
  } else {
    PatternToken* head = nullptr;
    result = compileWildCards(pattern, head);
    if (result == CompileResult::ok) {
      tokenHead = head;
    } else {
      releaseList(head, false);  // a partial list is never matched
    }
  }
  if (result == CompileResult::ok) required = requiredLiteralOf(tokenHead);
  return result;
}

const char* compileFailureText(CompileResult result) {
  switch (result) {
    case CompileResult::ok: return "";
    case CompileResult::memory1: return "1: Unable to get memory!\n";
    case CompileResult::memory2: return " 2: Unable to get memory! \n";
    case CompileResult::memory3: return " 3: Unable to get memory!\n";
    case CompileResult::memory4: return " 4: Unable to get memory!\n";
    case CompileResult::memory5: return " 5: Unable to get memory!\n";
    case CompileResult::invalidPattern: return "You have specified an invalid pattern!\n";
  }
  return "";
}

bool matchLine(const char* line) {
  const PatternToken* token = tokenHead;
  if (!token) return false;
  const char* cursor = line;
  bool tiedToCursor = false;  // a "?" run was just passed: the next literal must start at the cursor

  for (; token; token = token->next) {
    if (token->skip == 0) {
      const std::size_t length = std::strlen(token->text);
      if (tiedToCursor) {
        // The first occurrence at or after the cursor must begin at the cursor, so testing the cursor alone
        // gives the same answer as searching the rest of the line.
        if (std::strncmp(cursor, token->text, length) != 0) return false;
      } else {
        const char* found = std::strstr(cursor, token->text);
        if (!found) return false;
        cursor = found;
      }
      cursor += length;
      tiedToCursor = false;
    } else {
      for (std::int32_t i = 0; i < token->skip; ++i) {
        if (cursor[i] == '\0') return false;
      }
      cursor += token->skip;
      tiedToCursor = true;
    }
  }
  return true;
}
