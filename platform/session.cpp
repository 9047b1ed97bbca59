#include "platform/session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/detachedProcess.h"

namespace {

bool sameIgnoringCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
  }
  return *a == *b;
}

// The command processor's reading of its command line: blanks separate the words, "^" makes the
// character after it an ordinary one (a blank included), and between double quotes blanks separate
// nothing and "^" is itself; the quotes stay in the word, as the command processor hands them on.
std::vector<std::string> commandWords(const char* text) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  bool quoted = false;
  for (const char* p = text; *p; ++p) {
    const char c = *p;
    if (!quoted && (c == ' ' || c == '\t')) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
      continue;
    }
    inWord = true;
    if (!quoted && c == '^') {
      if (p[1] == '\0') break;  // a "^" at the very end escapes nothing and goes
      word += *++p;
      continue;
    }
    if (c == '"') quoted = !quoted;
    word += c;
  }
  if (inWord) words.push_back(word);
  return words;
}

bool isReadableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), R_OK) == 0;
}

// The command file as the command processor finds it: a name with a "/" as it stands, else in the
// current directory, then in each directory of PATH (an empty entry is the current directory).
std::optional<std::string> findCommandFile(const std::string& name) {
  if (name.find('/') == std::string::npos && isReadableFile("./" + name)) return "./" + name;
  return findProgramFile(name, std::getenv("PATH"), isReadableFile);
}

}  // namespace

unsigned long DosStartSession(const STARTDATA* data, unsigned long* sessionId, unsigned long* processId) {
  if (!data || !data->PgmName || !sameIgnoringCase(data->PgmName, "CMD.EXE")) return ERROR_INVALID_PARAMETER;
  std::vector<std::string> words = commandWords(data->PgmInputs ? data->PgmInputs : "");
  if (words.size() < 2 || !sameIgnoringCase(words[0].c_str(), "/C")) return ERROR_INVALID_PARAMETER;

  // The command processor would start and find nothing to run: that stays inside the session.
  const std::optional<std::string> script = findCommandFile(words[1]);
  if (!script) return NO_ERROR;

  std::vector<std::string> args{"sh", *script};
  args.insert(args.end(), words.begin() + 2, words.end());
  DetachedOptions options;
  options.newSession = true;
  const DetachedProcess session = startDetached("/bin/sh", args, options);
  if (!session.started) return ERROR_SMG_START_FAILED;
  if (sessionId) *sessionId = static_cast<unsigned long>(session.pid);
  if (processId) *processId = static_cast<unsigned long>(session.pid);
  return NO_ERROR;
}
