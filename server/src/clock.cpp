/*
 * Reads the system clock as milliseconds since the Unix epoch and formats such counts as UTC text.
 */
#include "clock.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace obelin::server {

std::int64_t SystemClock::nowMs() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string isoTime(std::int64_t ms) {
  const std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[96];
  // tm_year counts from 1900 and tm_mon from zero; 1500 ms gives 1970-01-01T00:00:01.500Z.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                static_cast<int>(ms % 1000));
  return buf;
}

}  // namespace obelin::server
