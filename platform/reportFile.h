// The report file of a job: a file of its own in the current directory, created new and exclusively
// and locked for as long as the job holds it. Two programs started in one directory never share one,
// a report left by a killed program is told from a live one by its lock, and a file that is no such
// report is never opened for writing.
#pragma once

#include "platform/textfile.h"

// Creates the report file and returns a stream writing it; the file stays held (locked) until
// releaseReportFile. The name is baseName when that is free or holds a report left by a killed run
// of this user (a regular file of one link that no one holds; it is removed first), and
// baseName + "." + the process id when a live job holds baseName. Anything else under baseName (a
// directory, a link, another user's file, a file with more names) keeps its place and the creation
// fails. Returns null on failure (errno tells why).
TextFile* createReportFile(const char* baseName);

// The name of the held report file; empty when none is held.
const char* heldReportFileName();

// Removes the held report file, unless its name has come to name another file, and lets it go. The
// stream may be closed before or after.
void releaseReportFile();

// On the program's end: releases the held report file and removes baseName when it holds a report
// left by a killed run.
void discardReportFiles(const char* baseName);

// For a search that finds a file under a report's name: true when it is the live report of a
// running job, this program's or another copy's (its lock is taken), or has gone from under its
// name since it was listed (its job renamed or removed it). A report left by a killed run, whose
// lock is free, is a file like any other.
bool isLiveReportFile(const char* path);
