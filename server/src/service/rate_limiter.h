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

  // Growing waits after failures: past the first few, each failure doubles the wait before
  // the next try under `key` (1 s, 2 s, 4 s, ... up to 5 minutes). The count fades after
  // 15 minutes without a failure, and a success clears it.
  bool waited(const std::string& key, std::int64_t now);
  void failed(const std::string& key, std::int64_t now);
  void succeeded(const std::string& key);

 private:
  struct Failures {
    std::int64_t last = 0;
    int count = 0;
  };
  struct Window {
    std::int64_t start = 0;
    int count = 0;
  };
  bool enabled_;
  std::mutex mutex_;
  std::unordered_map<std::string, Window> windows_;
  std::unordered_map<std::string, Failures> failures_;
};

}  // namespace obelin::server
