#pragma once

#include <cstdint>
#include <string>

namespace obelin::server {

// Where the server reads the time, so tests can run it at a time of their choosing.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t nowMs() const = 0;  // milliseconds since the Unix epoch
};

class SystemClock final : public Clock {
 public:
  std::int64_t nowMs() const override;
};

std::string isoTime(std::int64_t ms);  // RFC 3339 in UTC with milliseconds

}  // namespace obelin::server
