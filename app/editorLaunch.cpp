#include "app/editorLaunch.h"

#include <cstring>

#include "app/blanks.h"
#include "app/fileAccess.h"
#include "platform/session.h"

namespace {

// The command processor's own characters: those that join, pipe or redirect commands, group them,
// substitute variables or quote, its argument separators, and its escape character itself.
constexpr const char commandSpecials[] = "&|<>()^%!\";,=";

// name in the command processor's command-line form, which it hands on unchanged.
IString escapeForCommandLine(const IString& name) {
  IString escaped;
  for (std::size_t i = 0; i < name.length(); ++i) {
    const char c = name.at(i);
    if (c != '\0' && std::strchr(commandSpecials, c) != nullptr) escaped += '^';
    escaped += c;
  }
  return escaped;
}

}  // namespace

int launchEditor(const IString& line) {
  const IString prefix("/C edit_cmd.cmd ");
  STARTDATA data{};
  char objectBuffer[256] = {};
  unsigned long sessionId = 0;
  unsigned long processId = 0;

  // Directories are passed over: the editor opens files, and "//" of a comment names the root.
  IString name;
  for (const IString& word : line.words()) {
    if (namesExistingFile(word)) {
      name = word;
      break;
    }
  }
  stripTrailingBlanks(name);
  if (!namesExistingFile(name)) return 1;

  const IString arguments = prefix + escapeForCommandLine(name);
  data.Length = sizeof data;
  data.Related = 0;
  data.FgBg = 0;
  data.TraceOpt = 0;
  data.PgmTitle = nullptr;
  data.PgmName = "CMD.EXE";
  data.PgmInputs = arguments.c_str();
  data.TermQ = nullptr;
  data.Environment = nullptr;
  data.InheritOpt = 1;
  data.SessionType = 2;
  data.IconFile = nullptr;
  data.PgmHandle = 0;
  data.PgmControl = 1;
  data.InitXPos = 30;
  data.InitYPos = 40;
  data.InitXSize = 200;
  data.InitYSize = 140;
  data.Reserved = 0;
  data.ObjectBuffer = objectBuffer;
  data.ObjectBuffLen = sizeof objectBuffer;

  return DosStartSession(&data, &sessionId, &processId) == NO_ERROR ? 0 : 1;
}
