#pragma once

#include <atomic>
#include <cstdint>

#include "clock.h"

namespace obelin::server::testing {

// Real time until a test skips ahead: expiry and idle limits are tested without
// waiting.
class MovableClock final : public Clock {
 public:
  std::int64_t nowMs() const override { return system_.nowMs() + offsetMs_.load(); }
  void advance(std::int64_t ms) { offsetMs_ += ms; }

 private:
  SystemClock system_;
  std::atomic<std::int64_t> offsetMs_{0};
};

}  // namespace obelin::server::testing
