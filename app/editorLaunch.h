// Opening the file that a display line names in the user's external editor.
#pragma once

#include "platform/IString.h"

// Starts "CMD.EXE /C edit_cmd.cmd <name>" in an independent, invisible session, where name is the
// first word of line that names an existing file that is no directory. Returns 0 when the session was
// started; 1, starting nothing and saying nothing, when no word names one or the start is refused.
int launchEditor(const IString& line);

