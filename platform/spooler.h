// The print spooler as the program may name it to the user.
#pragma once

#include "platform/IString.h"

// The command line that printing runs: `lp`, or the words of VELDSPAR_PRINTER joined by one blank.
IString printerCommandLine();

// The time a spooler has to take the text and finish before it is ended.
constexpr unsigned long printTimeLimitMs = 60 * 1000;

// Tests only: a shorter time limit for the spoolers started from now on; 0 restores printTimeLimitMs.
void setPrintTimeLimitForTest(unsigned long ms);
