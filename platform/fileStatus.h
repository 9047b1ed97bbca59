// File status tests of the standard runtime.
#pragma once

// The path exists (access mode 0); relative paths from the current directory.
bool pathExists(const char* path);
// The existing path is a regular file that this process may write (access mode 2). The system is asked
// for the right; nothing is opened, so file watchers see nothing. A directory, a device or a read-only
// file is false.
bool pathWritable(const char* path);
// The path names something that exists and is no directory (symbolic links followed).
bool pathIsNonDirectory(const char* path);
// The status query succeeds: the path names an existing file or directory.
bool queryPathInfo(const char* path);
