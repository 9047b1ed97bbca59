// The process environment, with the platform's call.
#pragma once

constexpr unsigned long ERROR_ENVVAR_NOT_FOUND = 203;

// 0 and *value pointing at the variable's text when name is set (also to an empty text);
// ERROR_ENVVAR_NOT_FOUND, *value untouched, when it is not. The text stays valid until the
// environment changes.
unsigned long DosScanEnv(const char* name, const char** value);
