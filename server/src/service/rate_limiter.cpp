#include "service/rate_limiter.h"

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
  return ++w.count <= limit;
}

}  // namespace obelin::server
