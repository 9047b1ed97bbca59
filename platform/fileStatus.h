// File status tests of the standard runtime.
#pragma once

// The path exists (access mode 0); relative paths from the current directory.
bool pathExists(const char* path);
// The existing path is a regular file that can be opened for writing (access mode 2): opened without
// creating or truncating it, then closed. A directory, a device, a read-only file or a refused open is
// false; only regular files are ever opened.
bool pathWritable(const char* path);
// The status query succeeds: the path names an existing file or directory.
bool queryPathInfo(const char* path);
