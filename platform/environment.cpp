/*
 * Looks a variable up with getenv and reports a null result as an error.
 */
#include "platform/environment.h"

#include <cstdlib>

unsigned long DosScanEnv(const char* name, const char** value) {
  const char* text = std::getenv(name);
  if (!text) return ERROR_ENVVAR_NOT_FOUND;
  *value = text;
  return 0;
}
