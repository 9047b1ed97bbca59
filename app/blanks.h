// Blanks and the trimming of strings: blank, tab, line feed, vertical tab, form feed and carriage return.
#pragma once

#include "platform/IString.h"

// Non-zero for the six blank characters, by unsigned byte value; no byte above 127 is one.
int isBlank(int c);

// Each removes the whole run at the named end, in place.
IString& stripBlanks(IString& text);          // both ends
IString& stripTrailingBlanks(IString& text);
// The path separator "/"; a path of separators only becomes "/", the root directory.
IString& stripTrailingSeparators(IString& text);
