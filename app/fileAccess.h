// fileAccess: 0 when the path does not exist, -1 when it exists but cannot be opened for writing
// (a read-only file, a directory), 1 when it exists and can be written. Changes nothing.
#pragma once

#include "platform/IString.h"

int fileAccess(const IString& path);

// The path exists and is no directory: a word of the display that names a file to collect or edit.
bool namesExistingFile(const IString& path);
