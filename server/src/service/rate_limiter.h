#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace obelin::server {

// Fixed-window counters per key; a disabled limiter allows everything.
class RateLimiter {
 public:
  explicit RateLimiter(bool enabled) : enabled_(enabled) {}
  bool allow(const std::string& key, int limit, std::int64_t windowMs, std::int64_t now);

 private:
  struct Window {
    std::int64_t start = 0;
    int count = 0;
  };
  bool enabled_;
  std::mutex mutex_;
  std::unordered_map<std::string, Window> windows_;
};

}  // namespace obelin::server
