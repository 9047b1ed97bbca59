// Memory figures for the benchmarks, from the kernel's view of this process.
#pragma once

#include <cstring>
#include <fstream>
#include <string>

// A line of /proc/self/status in kB, such as "VmRSS:" or "VmHWM:".
inline long statusKb(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key) + 1));
  }
  return 0;
}

// Starts a new peak: the kernel's high-water mark goes back to the present size.
inline void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }
