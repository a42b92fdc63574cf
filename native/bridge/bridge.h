#pragma once

// The vault bridge: requests from the native half to the vault window, which
// answers them through the `bridge_reply` command. Nothing here holds vault data
// longer than one request.

#include <atomic>
#include <chrono>
#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "oneshot.h"

namespace obelin::bridge {

using Json = nlohmann::json;
using BridgeResult = std::expected<Json, std::string>;

inline constexpr std::string_view kStillStarting =
    "Obelin is still starting. Try again in a moment.";
inline constexpr std::string_view kNotReadyPrefix = "Obelin isn't ready: ";
inline constexpr std::string_view kNoAnswer = "Obelin didn't answer in time";

// Delivers "bridge:request" to the vault window; the error is the shell's text.
class RequestEmitter {
 public:
  virtual ~RequestEmitter() = default;
  virtual std::expected<void, std::string> emitRequest(const Json& envelope) = 0;
};

class Bridge {
 public:
  explicit Bridge(RequestEmitter& emitter,
                  std::chrono::steady_clock::duration readinessLimit = std::chrono::seconds(15));

  // Sends a request and waits at most `limit` for its answer.
  rt::Task<BridgeResult> request(std::string kind, Json payload,
                                 std::chrono::steady_clock::duration limit);

  // `bridge_ready`: the vault window listens now; wakes every waiting request.
  void markReady();
  // Page-load hook of the vault window.
  void clearReady() noexcept { ready_.store(false); }
  bool isReady() const noexcept { return ready_.load(); }

  // `bridge_reply`: delivers to the waiting request; unknown ids are ignored.
  void reply(const std::string& id, bool ok, Json data, std::optional<std::string> error);

  std::size_t pendingCount() const;

 private:
  using Slot = rt::Oneshot<BridgeResult>;
  using Waiter = rt::Oneshot<bool>;

  rt::Task<bool> waitUntilReady();

  RequestEmitter& emitter_;
  const std::chrono::steady_clock::duration readinessLimit_;
  std::atomic<bool> ready_{false};

  mutable std::mutex mutex_;  // guards both tables; never held across a wait or an emit
  std::map<std::string, std::shared_ptr<Slot>> pending_;
  std::vector<std::shared_ptr<Waiter>> waiters_;
};

}  // namespace obelin::bridge
