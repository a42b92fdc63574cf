/*
 * Moves messages between the browser's descriptors and the relay loop on two blocking threads. The
 * reader takes a frame, parses it, sorts it into a request or an answer and pushes it as an event,
 * and a request must first get a slot. The writer drains a queue that send fills with encoded
 * frames.
 */
#include "extension_io.h"

#include <cstdio>
#include <semaphore>

#include "json_line.h"
#include "stdio_write.h"

namespace obelin::native_messaging {

using nlohmann::json;

std::optional<HostEvent> classifyExtensionMessage(json message) {
  if (!message.is_object()) return std::nullopt;
  const auto id = message.find("id");
  if (id == message.end() || !id->is_string()) return std::nullopt;
  std::string idText = id->get<std::string>();
  const auto method = message.find("method");
  if (method != message.end() && method->is_string()) {
    const auto params = message.find("params");
    return ExtensionRequest{std::move(idText), method->get<std::string>(),
                            params == message.end() ? json(nullptr) : std::move(*params), nullptr};
  }
  // A method that isn't text counts as none, so {"id":"a1","method":5} is taken as an answer.
  return ExtensionAnswer{std::move(idText), ipc::outcomeOf(message)};
}

namespace {

// Never destroyed: a request may be released while the process exits.
std::counting_semaphore<kMaxOpenExtensionRequests>& openRequests() {
  static auto* slots =
      new std::counting_semaphore<kMaxOpenExtensionRequests>(kMaxOpenExtensionRequests);
  return *slots;
}

std::shared_ptr<void> takeRequestSlot() {
  openRequests().acquire();
  // The pointer is null but still has a control block, so the deleter runs when the last copy goes
  // and gives the slot back.
  return std::shared_ptr<void>(nullptr, [](void*) { openRequests().release(); });
}

}  // namespace

std::jthread startExtensionReader(int fd, rt::AsyncQueue<HostEvent>& events) {
  return std::jthread([fd, &events] {
    for (;;) {
      FrameRead frame = readFrame(fd);
      if (auto* error = std::get_if<InputError>(&frame)) {
        std::fprintf(stderr, "obelin: native messaging input: %s\n", error->text.c_str());
        break;
      }
      if (std::holds_alternative<InputEnded>(frame)) break;
      const auto& body = std::get<SecureBytes>(frame);
      auto message = ipc::parseJsonLine(
          std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
      if (!message) {
        std::fputs("obelin: ignored a malformed message from the extension\n", stderr);
        // The frame was read whole, so the next read starts at a frame boundary and one bad body
        // needn't end the input.
        continue;
      }
      auto event = classifyExtensionMessage(std::move(*message));
      if (!event) continue;
      // With 256 requests open this blocks the thread, and whatever the browser sent after this
      // request waits unread. Answers take no slot.
      if (auto* request = std::get_if<ExtensionRequest>(&*event)) request->slot = takeRequestSlot();
      events.push(std::move(*event));
    }
    // Reached after a read error as well as a plain end, so the relay loop stops in both cases.
    events.push(InputEnded{});
  });
}

// frames_ is declared before writer_, so the queue exists before this thread uses it.
ExtensionOutput::ExtensionOutput(int fd)
    : writer_([fd, this] {
        bool broken = false;
        for (auto frames = frames_.takeAll(); !frames.empty(); frames = frames_.takeAll()) {
          for (const auto& frame : frames) {
            if (broken) break;
            broken = !ipc::writeAll(fd, reinterpret_cast<const char*>(frame.data()), frame.size());
            // Later sends then fail with "browser gone".
            if (broken) frames_.close();
          }
        }
      }) {}

std::expected<void, std::string> ExtensionOutput::send(const json& message) {
  auto frame = encodeFrame(message);
  if (!frame) return std::unexpected(frame.error());
  if (!frames_.push(std::move(*frame))) return std::unexpected("browser gone");
  return {};
}

void ExtensionOutput::finish() {
  // Closing comes first, or the join could wait forever on a writer that waits for frames. A
  // second call, as from the destructor, finds nothing to join.
  frames_.close();
  if (writer_.joinable()) writer_.join();
}

}  // namespace obelin::native_messaging
