#pragma once

// The host's two ordinary threads: the reader turns frames from the browser
// into events for the relay loop, the writer sends frames to the browser.

#include <cstdint>
#include <expected>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <variant>

#include "async_queue.h"
#include "blocking_queue.h"
#include "client.h"
#include "frame_io.h"
#include "message.h"

namespace obelin::native_messaging {

struct ExtensionRequest {
  std::string id;
  std::string method;
  nlohmann::json params;
  // Held until the request is answered: the reader stops taking requests while
  // too many are open, so a browser cannot make the host hold unbounded work.
  std::shared_ptr<void> slot;
};

inline constexpr std::ptrdiff_t kMaxOpenExtensionRequests = 256;

struct ExtensionAnswer {
  std::string id;
  ipc::Outcome outcome;
};

// Events of the relay loop. Pipe events carry the number of the connection
// they belong to, so late ones from an ended connection are recognised.
struct DesktopRequest {
  std::uint64_t link;
  ipc::IncomingRequest request;
};
struct PipeClosed {
  std::uint64_t link;
};
struct SweepTick {
  std::uint64_t link;
};
using HostEvent = std::variant<ExtensionRequest, ExtensionAnswer, InputEnded, DesktopRequest,
                               PipeClosed, SweepTick>;

// A request (text id and text method), an answer (text id, no text method),
// or nothing.
std::optional<HostEvent> classifyExtensionMessage(nlohmann::json message);

// Reads frames from `fd` until the input ends; the last event is InputEnded.
std::jthread startExtensionReader(int fd, rt::AsyncQueue<HostEvent>& events);

class ExtensionOutput {
 public:
  explicit ExtensionOutput(int fd);
  ~ExtensionOutput() { finish(); }
  ExtensionOutput(const ExtensionOutput&) = delete;
  ExtensionOutput& operator=(const ExtensionOutput&) = delete;

  // Queues one message; "message too large for the browser" or "browser gone".
  std::expected<void, std::string> send(const nlohmann::json& message);

  // Writes out what is queued and stops the writer.
  void finish();

 private:
  rt::BlockingQueue<SecureBytes> frames_;
  std::jthread writer_;
};

}  // namespace obelin::native_messaging
