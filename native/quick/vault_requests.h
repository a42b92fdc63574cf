#pragma once

// The vault bridge requests Quick Access makes, each with its time limit.
// Plain functions returning the task (GCC 12 mis-compiles string literals
// inside co_await expressions).

#include <chrono>
#include <string>

#include "bridge.h"

namespace obelin::quick::requests {

using namespace std::chrono_literals;
using bridge::Json;

inline rt::Task<bridge::BridgeResult> status(bridge::Bridge& b) {
  return b.request("status", nullptr, 3s);
}
inline rt::Task<bridge::BridgeResult> search(bridge::Bridge& b, Json payload) {
  return b.request("search", std::move(payload), 5s);
}
inline rt::Task<bridge::BridgeResult> credentials(bridge::Bridge& b, const std::string& itemId) {
  return b.request("credentials", Json{{"itemId", itemId}}, 10s);
}
inline rt::Task<bridge::BridgeResult> field(bridge::Bridge& b, const std::string& itemId,
                                            const std::string& key, bool oneLine) {
  return b.request("field", Json{{"itemId", itemId}, {"key", key}, {"oneLine", oneLine}}, 10s);
}
inline rt::Task<bridge::BridgeResult> captureOffer(bridge::Bridge& b, const Json& payload) {
  return b.request("captureOffer", payload, 130s);
}

}  // namespace obelin::quick::requests
