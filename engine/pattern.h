// The search pattern language: "*" separates literal pieces that must occur in order, "?" stands for
// exactly one character. Compiled once per search into a token list; matched left to right, each
// literal at its first occurrence, with no second attempt.
#pragma once

#include <cstddef>
#include <cstdint>

struct PatternToken {
  char* text;          // literal text; null for a "?" run
  std::int32_t skip;   // 0 for a literal; the length of a "?" run
  PatternToken* next;  // null for the last token
};

// The compiled pattern of the running search; null until a compile succeeds.
extern PatternToken* tokenHead;

enum class CompileResult { ok, memory1, memory2, memory3, memory4, memory5, invalidPattern };

// Compiles pattern (the search's modifiable snapshot, folded in place when caseFlag is 0) and sets
// tokenHead. In ABSOLUTE mode the one token's text is the snapshot itself.
CompileResult compilePattern(char* pattern);

// The report text of a failure; empty for ok.
const char* compileFailureText(CompileResult result);

// True when the prepared line (NUL-terminated, already folded when caseFlag is 0) matches tokenHead.
bool matchLine(const char* line);

// a-z become A-Z, byte by byte; every other byte stays.
void foldToUpper(char* text);
// The same for count bytes of from into to (NUL bytes too); from and to may be the same.
void foldToUpper(const char* from, char* to, std::size_t count);

// What a scan looks for first: the longest literal of the compiled list, which every matching line
// holds, and the byte of it least common in text (to be looked for in both cases when caseFlag is 0).
struct RequiredLiteral {
  const char* text;  // null when the list has no literal that is not empty
  std::size_t length;
  std::size_t rare;  // the index of that byte
};

// Of the last compile; text null after a failed one.
const RequiredLiteral& requiredLiteral();
