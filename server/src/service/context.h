#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "clock.h"
#include "service/config.h"
#include "service/rate_limiter.h"
#include "service/sms_sender.h"
#include "store/store.h"

namespace obelin::server {

class AuthService;

// What every service shares: configuration, the store, the clock, limits and the sender.
struct Context {
  Config config;
  std::unique_ptr<Store> store;
  std::shared_ptr<SmsSender> sms;
  RateLimiter limiter;
  // Tests move time forward through this; zero means the real clock.
  std::atomic<std::int64_t> clockOffsetMs{0};

  Context(Config c, std::unique_ptr<Store> storage, std::shared_ptr<SmsSender> sender)
      : config(std::move(c)),
        store(std::move(storage)),
        sms(std::move(sender)),
        limiter(config.rateLimits) {}

  std::int64_t now() const { return nowMs() + clockOffsetMs.load(); }
};

// The signed-in caller of a request.
struct Caller {
  std::string accountId;
  std::string sessionId;
  std::string kind;  // "access" or "recovery"
  std::int64_t createdAt = 0;
};

}  // namespace obelin::server
