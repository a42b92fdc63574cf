#pragma once

#include <cstdint>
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
  std::shared_ptr<const Clock> clock;
  std::unique_ptr<Store> store;
  std::shared_ptr<SmsSender> sms;
  RateLimiter limiter;

  Context(Config c, std::shared_ptr<const Clock> time, std::unique_ptr<Store> storage,
          std::shared_ptr<SmsSender> sender)
      : config(std::move(c)),
        clock(std::move(time)),
        store(std::move(storage)),
        sms(std::move(sender)),
        limiter(config.rateLimits) {}

  std::int64_t now() const { return clock->nowMs(); }
};

// The signed-in caller of a request.
struct Caller {
  std::string accountId;
  std::string sessionId;
  std::string kind;  // "access" or "recovery"
  std::int64_t createdAt = 0;
};

}  // namespace obelin::server
