// The report file of a job: a file of its own in the current directory, created new and exclusively
// and locked for as long as the job holds it. Two programs started in one directory never share one,
// a report left by a killed program is told from a live one by its lock, and a file that is no such
// report is never opened for writing.
#pragma once

#include "platform/textfile.h"

// Creates the report file, for its user alone (mode 0600), and returns a stream writing it; the file
// stays held (locked) until releaseReportFile. The name is baseName when that is free or holds a
// report left by a killed run of this user (a regular file of one link that no one holds; it is
// removed first), else baseName + "." + the process id: anything else under baseName (a live job's
// report, a directory, a link, another user's file, a file with more names) keeps its place. Reports
// that killed runs left under baseName + "." + their process id are removed as well. The file is
// created new, never opened through what stands under its name. Returns null on failure (errno
// tells why).
TextFile* createReportFile(const char* baseName);

// A new descriptor reading the held report file (from offset 0 with pread: it shares its offset), the
// caller's to close; -1 when none is held. The report is read back from this, never by its name,
// which may have come to name another file.
int openHeldReport();

// Removes the held report file, unless its name has come to name another file, and lets it go. The
// stream may be closed before or after.
void releaseReportFile();

// On the program's end: releases the held report file and removes the reports left by killed runs,
// under baseName and beside it.
void discardReportFiles(const char* baseName);

// For a search that finds a file under a report's name: true when it is the live report of a
// running job, this program's or another copy's (its lock is taken), or has gone from under its
// name since it was listed (its job renamed or removed it). A report left by a killed run, whose
// lock is free, is a file like any other.
bool isLiveReportFile(const char* path);
