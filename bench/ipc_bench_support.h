#pragma once

// Small helpers shared by the pipe benchmarks.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace obelin::bench {

using Micros = std::chrono::duration<double, std::micro>;

inline void printLatencies(const char* what, std::vector<double> micros) {
  std::ranges::sort(micros);
  const auto at = [&](double q) { return micros[std::size_t(q * double(micros.size() - 1))]; };
  std::printf("%-44s n=%zu  median %.1f us  p99 %.1f us  max %.1f us\n", what, micros.size(),
              at(0.5), at(0.99), micros.back());
}

// Peak resident memory of a process, in KiB (VmHWM).
inline long peakKib(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

}  // namespace obelin::bench
