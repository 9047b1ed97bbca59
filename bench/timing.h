// Timing for the benchmarks: seconds since a start, and the time a shell command takes.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

inline double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs command through the shell; says so when it fails.
inline double timeShellCommand(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) std::printf("failed: %s\n", command.c_str());
  return secondsSince(start);
}
