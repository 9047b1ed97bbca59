// Starting a program in a session of its own. The one program this platform knows is the command
// processor "CMD.EXE" with "/C": the command file and its arguments are read from the argument text
// as the command processor reads them (split at blanks, "^" escapes the character after it), and the
// command file, a shell script, is run through /bin/sh with those arguments. No shell ever parses
// the arguments, so they reach the script exactly as the caller wrote them.
#pragma once

// The session-start record; every field the caller does not set is zero.
struct STARTDATA {
  unsigned short Length;       // the record's size
  unsigned short Related;      // 0: independent of the caller
  unsigned short FgBg;
  unsigned short TraceOpt;
  const char* PgmTitle;
  const char* PgmName;         // "CMD.EXE"
  const char* PgmInputs;       // "/C <command file> <arguments>"
  const char* TermQ;
  const char* Environment;     // null: the caller's environment
  unsigned short InheritOpt;
  unsigned short SessionType;
  const char* IconFile;
  unsigned long PgmHandle;
  unsigned short PgmControl;   // 1: invisible
  unsigned short InitXPos;
  unsigned short InitYPos;
  unsigned short InitXSize;
  unsigned short InitYSize;
  unsigned short Reserved;
  char* ObjectBuffer;
  unsigned long ObjectBuffLen;
};

// Result codes of DosStartSession.
constexpr unsigned long NO_ERROR = 0;
constexpr unsigned long ERROR_INVALID_PARAMETER = 87;
constexpr unsigned long ERROR_SMG_START_FAILED = 460;  // no process could be made

// Starts the command file in a new session (setsid, no terminal, standard streams on /dev/null) that
// nobody waits for and that never stays behind as a zombie. The command file is looked up in the
// current directory, then in PATH; one that is found nowhere leaves the session with nothing to run,
// which, as inside any session, never reaches the caller. Returns NO_ERROR when the session was
// started; sessionId and processId receive the new session's process id.
unsigned long DosStartSession(const STARTDATA* data, unsigned long* sessionId, unsigned long* processId);
