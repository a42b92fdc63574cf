/*
 * Limits how often something may happen per key, with two independent mechanisms behind one mutex.
 * One counts calls in a fixed window; the other makes callers wait longer after repeated failures,
 * where waited only answers and failed and succeeded record the outcome.
 */
#include "service/rate_limiter.h"

#include <algorithm>

namespace obelin::server {

bool RateLimiter::allow(const std::string& key, int limit, std::int64_t windowMs,
                        std::int64_t now) {
  if (!enabled_) return true;
  std::lock_guard lock(mutex_);
  if (windows_.size() > 100000) {
    std::erase_if(windows_, [&](const auto& kv) { return now - kv.second.start >= windowMs; });
  }
  auto& w = windows_[key];
  if (now - w.start >= windowMs) {
    w.start = now;
    w.count = 0;
  }
  // Refused calls count too but don't lengthen the window. With a limit of 5, the sixth call is
  // refused until windowMs has passed since the window's first.
  return ++w.count <= limit;
}

namespace {

constexpr int kFreeFailures = 3;
constexpr std::int64_t kFailureMemoryMs = 15 * 60 * 1000;
constexpr std::int64_t kLongestWaitMs = 5 * 60 * 1000;

// The third failure gives 1000 ms, the fourth 2000 and the eleventh 256000; the twelfth would give
// 512000 and is held at 300000. Capping the shift at 20 keeps the value from overflowing however
// many failures there are.
std::int64_t waitAfter(int failures) {
  if (failures < kFreeFailures) return 0;
  return std::min(kLongestWaitMs, std::int64_t{1000} << std::min(failures - kFreeFailures, 20));
}

}  // namespace

bool RateLimiter::waited(const std::string& key, std::int64_t now) {
  if (!enabled_) return true;
  std::lock_guard lock(mutex_);
  auto it = failures_.find(key);
  if (it == failures_.end()) return true;
  if (now - it->second.last >= kFailureMemoryMs) {
    failures_.erase(it);
    return true;
  }
  return now - it->second.last >= waitAfter(it->second.count);
}

void RateLimiter::failed(const std::string& key, std::int64_t now) {
  if (!enabled_) return;
  std::lock_guard lock(mutex_);
  // Bounds memory without changing any answer, since entries this old are treated as having no
  // failures.
  if (failures_.size() > 100000) {
    std::erase_if(failures_,
                  [&](const auto& kv) { return now - kv.second.last >= kFailureMemoryMs; });
  }
  auto& f = failures_[key];
  if (now - f.last >= kFailureMemoryMs) f.count = 0;
  f.last = now;
  ++f.count;
}

void RateLimiter::succeeded(const std::string& key) {
  if (!enabled_) return;
  std::lock_guard lock(mutex_);
  failures_.erase(key);
}

}  // namespace obelin::server
