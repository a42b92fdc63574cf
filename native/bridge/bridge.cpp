/*
 * Sends each request as a JSON envelope under a random id and suspends the caller on a one-shot
 * slot until a reply with that id fills it. A request first waits for the ready flag, and
 * markReady wakes those waiting. Both tables share one mutex, which is released before anything is
 * sent or awaited.
 */
#include "bridge.h"

#include <algorithm>
#include <stdexcept>

#include "random_hex.h"

namespace obelin::bridge {

Bridge::Bridge(RequestEmitter& emitter, std::chrono::steady_clock::duration readinessLimit)
    : emitter_(emitter), readinessLimit_(readinessLimit) {}

void Bridge::markReady() {
  // Set before the list is taken: a waiter that registers after the swap then sees the flag in its
  // second test.
  ready_.store(true);
  std::vector<std::shared_ptr<Waiter>> woken;
  {
    std::lock_guard lock(mutex_);
    woken.swap(waiters_);
  }
  for (auto& w : woken) w->send(true);
}

rt::Task<bool> Bridge::waitUntilReady() {
  // One deadline covers every turn of the loop, so a flag cleared again after a wake-up doesn't
  // restart the limit.
  const auto deadline = std::chrono::steady_clock::now() + readinessLimit_;
  while (!ready_.load()) {
    // Register before testing the flag, so a signal given in between is not lost.
    auto waiter = std::make_shared<Waiter>();
    {
      std::lock_guard lock(mutex_);
      waiters_.push_back(waiter);
    }
    if (ready_.load()) break;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) break;
    co_await rt::withTimeout(waiter->receive(), deadline - now);
    {
      std::lock_guard lock(mutex_);
      std::erase(waiters_, waiter);
    }
    if (std::chrono::steady_clock::now() >= deadline && !ready_.load()) break;
  }
  co_return ready_.load();
}

rt::Task<BridgeResult> Bridge::request(std::string kind, Json payload,
                                       std::chrono::steady_clock::duration limit) {
  if (!co_await waitUntilReady()) co_return std::unexpected(std::string(kStillStarting));

  auto slot = std::make_shared<Slot>();
  std::string id;
  {
    std::lock_guard lock(mutex_);
    do id = randomHex(16);
    while (pending_.contains(id));
    // Entered before the emit, because a reply that finds no entry is dropped.
    pending_.emplace(id, slot);
  }
  const auto forget = [&] {
    std::lock_guard lock(mutex_);
    pending_.erase(id);
  };

  Json envelope{{"id", id}, {"kind", std::move(kind)}, {"payload", std::move(payload)}};
  if (auto emitted = emitter_.emitRequest(envelope); !emitted) {
    forget();
    co_return std::unexpected(std::string(kNotReadyPrefix) + emitted.error());
  }

  auto answer = co_await rt::withTimeout(slot->receive(), limit);
  // The outer optional is empty on timeout, the inner one when the slot was closed. The result
  // itself may still carry the error given to reply(), which has already erased the entry.
  if (answer && *answer) co_return std::move(**answer);
  forget();
  co_return std::unexpected(std::string(kNoAnswer));
}

void Bridge::reply(const std::string& id, bool ok, Json data, std::optional<std::string> error) {
  std::shared_ptr<Slot> slot;
  {
    std::lock_guard lock(mutex_);
    auto it = pending_.find(id);
    if (it == pending_.end()) return;
    slot = std::move(it->second);
    // Erased before sending, so a second reply with the same id finds nothing.
    pending_.erase(it);
  }
  if (ok) {
    slot->send(data.is_discarded() ? Json(nullptr) : std::move(data));
  } else {
    slot->send(std::unexpected(error.value_or("failed")));
  }
}

std::size_t Bridge::pendingCount() const {
  std::lock_guard lock(mutex_);
  return pending_.size();
}

}  // namespace obelin::bridge
