/*
 * Keeps the extension and the desktop application talking over a pipe that may come and go.
 * relayLoop alternates between serving a connection and waiting to reconnect, and both phases take
 * their events from one queue, so the pending requests and the last status are touched by that
 * loop alone. The tasks it spawns only call the desktop, send output or push events tagged with
 * their link number. The loop stops when the extension's input ends, and the tasks are ended
 * before the relay goes.
 */
#include "host_relay.h"

#include <atomic>
#include <map>

#include "client.h"
#include "task_group.h"

namespace obelin::native_messaging {

namespace asio = rt::asio;
using nlohmann::json;

namespace {

constexpr std::string_view kClientName = "Obelin browser extension";

// A desktop request that was sent to the extension and still waits for its answer; sweep measures
// its age from sentAt.
struct PendingHostRequest {
  ipc::IncomingRequest request;
  rt::Clock::time_point sentAt;
};

class Relay {
 public:
  Relay(std::shared_ptr<HostEvents> events, std::shared_ptr<ExtensionOutput> output,
        RelayTimings timings)
      : events_(std::move(events)), output_(std::move(output)), timings_(timings) {}

  // False once the extension's input has ended.
  rt::Task<bool> waitBeforeReconnecting();
  // True when the pipe closed and a reconnect should follow, false when the extension's input has
  // ended.
  rt::Task<bool> serve(std::shared_ptr<ipc::ClientConnection> desktop);
  // Ends every task the relay started; after it, nothing refers to the relay.
  rt::Task<void> end() {
    tasks_.cancel();
    co_await tasks_.ended();
  }

  void reportStatus(bool connected) {
    // Only changes are sent: while the application stays unreachable, every retry passes false and
    // the extension hears it once. The first call does send, as lastStatus_ starts empty.
    if (lastStatus_ == connected) return;
    lastStatus_ = connected;
    (void)output_->send({{"type", "status"}, {"app", connected}});
  }

 private:
  void answerExtension(const std::string& id, const ipc::Outcome& outcome) {
    answer(*output_, id, outcome);
  }
  // Static and handed its output, so a forwarding task can use it without a pointer to the relay.
  static void answer(ExtensionOutput& output, const std::string& id, const ipc::Outcome& outcome) {
    json message = {{"id", id}};
    if (outcome) {
      message["result"] = *outcome;
    } else {
      message["error"] = outcome.error();
    }
    // A result over the frame limit is replaced by a short error under the same id, so the
    // extension isn't left waiting.
    if (!output.send(message)) (void)output.send({{"id", id}, {"error", "answer too large"}});
  }
  void forwardToDesktop(const std::shared_ptr<ipc::ClientConnection>& desktop,
                        ExtensionRequest request);
  void relayToExtension(DesktopRequest& event);
  void failPending(std::string_view error);
  void sweep();
  void startTicker();

  // Shared with the tasks the loop starts, which end before the relay does.
  std::shared_ptr<HostEvents> events_;
  std::shared_ptr<ExtensionOutput> output_;
  RelayTimings timings_;
  std::optional<bool> lastStatus_;
  // The link being served; a pipe event with another number is stale and gets dropped.
  std::uint64_t link_ = 0;
  std::uint64_t counter_ = 0;
  // Keyed by the id sent to the extension, not by the desktop's own request id.
  std::map<std::string, PendingHostRequest> pending_;
  // Shared with the ticker tasks: raising it makes the ticker of an older link stop.
  std::shared_ptr<std::atomic<std::uint64_t>> currentLink_ =
      std::make_shared<std::atomic<std::uint64_t>>(0);
  rt::TaskGroup tasks_;
};

rt::Task<bool> Relay::waitBeforeReconnecting() {
  reportStatus(false);
  // A fixed deadline, so a stream of requests can't put off the reconnect. With a delay of 3000 ms
  // and an event after 1000, the next wait gets 2000.
  const auto until = rt::Clock::now() + timings_.reconnectDelay;
  for (auto now = rt::Clock::now(); now < until; now = rt::Clock::now()) {
    auto event = co_await rt::withTimeout(events_->receive(), until - now);
    // An empty outer value is the timeout, which leads to a reconnect; an empty inner one means
    // the queue has ended.
    if (!event) break;
    if (!*event) co_return false;
    if (auto* request = std::get_if<ExtensionRequest>(&**event)) {
      answerExtension(request->id, std::unexpected(std::string(ipc::kNotRunning)));
    } else if (std::holds_alternative<InputEnded>(**event)) {
      co_return false;
    } else if (auto* late = std::get_if<DesktopRequest>(&**event)) {
      late->request.connection->sendReply(late->request.id,
                                          std::unexpected(std::string(ipc::kDisconnected)));
    }
  }
  co_return true;
}

void Relay::forwardToDesktop(const std::shared_ptr<ipc::ClientConnection>& desktop,
                             ExtensionRequest request) {
  // Its own task, so a slow answer never holds up the loop.
  tasks_.spawn(
      [](std::shared_ptr<ipc::ClientConnection> link, std::shared_ptr<ExtensionOutput> output,
         ExtensionRequest req, std::chrono::milliseconds limit) -> rt::Task<void> {
        // The lambda takes parameters and captures nothing, because parameters live in the
        // coroutine frame while captures would go with the temporary lambda. req also holds its
        // slot until this task is done.
        const ipc::Outcome outcome =
            co_await link->handle().callPeer(req.method, std::move(req.params), limit);
        answer(*output, req.id, outcome);
      }(desktop, output_, std::move(request), timings_.callLimit),
      "extension request failed");
}

void Relay::relayToExtension(DesktopRequest& event) {
  const std::string id = "a" + std::to_string(++counter_);
  const auto sent = output_->send(
      {{"id", id}, {"method", event.request.method}, {"params", event.request.params}});
  if (!sent) {
    event.request.connection->sendReply(event.request.id, std::unexpected(sent.error()));
    return;
  }
  // Recording after the send is early enough: the answer arrives as an event, which the loop takes
  // only after this returns.
  pending_.emplace(id, PendingHostRequest{std::move(event.request), rt::Clock::now()});
}

void Relay::failPending(std::string_view error) {
  for (auto& [id, waiting] : pending_) {
    waiting.request.connection->sendReply(waiting.request.id, std::unexpected(std::string(error)));
  }
  pending_.clear();
}

// Requests fail at a tick, not exactly at the limit. With both set to 30 s, one sent 1 s after a
// tick is 29 s old at the next and is kept, then fails at 59 s.
void Relay::sweep() {
  const auto cutoff = rt::Clock::now() - timings_.hostRequestLimit;
  std::erase_if(pending_, [cutoff](auto& entry) {
    auto& waiting = entry.second;
    if (waiting.sentAt > cutoff) return false;
    waiting.request.connection->sendReply(waiting.request.id,
                                          std::unexpected(std::string(ipc::kTimedOut)));
    return true;
  });
}

void Relay::startTicker() {
  tasks_.spawn(
      [](std::shared_ptr<HostEvents> events, std::shared_ptr<std::atomic<std::uint64_t>> current,
         std::uint64_t link, std::chrono::milliseconds every) -> rt::Task<void> {
        while (current->load() == link) {
          co_await rt::sleep(every);
          // The link may have ended during the sleep, so it is compared again before a tick is
          // pushed.
          if (current->load() != link || !events->push(SweepTick{link})) break;
        }
      }(events_, currentLink_, link_, timings_.sweepInterval),
      "extension sweep failed");
}

rt::Task<bool> Relay::serve(std::shared_ptr<ipc::ClientConnection> desktop) {
  // Closing raises the number too, so the first link is 1, its close makes it 2 and the next link
  // is 3.
  link_ = ++*currentLink_;
  counter_ = 0;
  reportStatus(true);
  startTicker();
  // The desktop's requests and the end of the pipe become loop events.
  tasks_.spawn(
      [](std::shared_ptr<ipc::ClientConnection> pipe, std::shared_ptr<HostEvents> events,
         std::uint64_t link) -> rt::Task<void> {
        for (;;) {
          auto request = co_await pipe->inbox().receive();
          if (!request) break;
          events->push(DesktopRequest{link, std::move(*request)});
        }
        events->push(PipeClosed{link});
      }(desktop, events_, link_),
      "extension relay failed");

  for (;;) {
    auto event = co_await events_->receive();
    if (!event || std::holds_alternative<InputEnded>(*event)) {
      // Waiting requests are answered before the close, while the connection may still carry the
      // replies.
      failPending(ipc::kDisconnected);
      co_await desktop->close();
      co_return false;
    }
    if (auto* request = std::get_if<ExtensionRequest>(&*event)) {
      forwardToDesktop(desktop, std::move(*request));
    } else if (auto* answer = std::get_if<ExtensionAnswer>(&*event)) {
      const auto found = pending_.find(answer->id);
      // The entry is gone if the sweep already failed the request or an earlier answer settled it.
      if (found == pending_.end()) continue;
      found->second.request.connection->sendReply(found->second.request.id, answer->outcome);
      pending_.erase(found);
    } else if (auto* fromDesktop = std::get_if<DesktopRequest>(&*event)) {
      if (fromDesktop->link == link_) relayToExtension(*fromDesktop);
    } else if (auto* tick = std::get_if<SweepTick>(&*event)) {
      if (tick->link == link_) sweep();
    } else if (auto* closed = std::get_if<PipeClosed>(&*event); closed && closed->link == link_) {
      failPending(ipc::kDisconnected);
      // Stops this link's ticker now, not only when the next link begins.
      ++*currentLink_;
      co_await desktop->close();
      co_return true;
    }
  }
}

}  // namespace

rt::Task<void> relayLoop(std::shared_ptr<HostEvents> events,
                         std::shared_ptr<ExtensionOutput> output, RelayTimings timings,
                         EnvLookup env) {
  Relay relay(std::move(events), std::move(output), timings);
  for (bool inputOpen = true; inputOpen;) {
    auto desktop = co_await ipc::connectToDesktop("chrome", std::string(kClientName), env);
    if (desktop) inputOpen = co_await relay.serve(std::move(*desktop));
    // Waits after a failed connect and after a lost link alike, so attempts don't follow each
    // other without a pause.
    if (inputOpen) inputOpen = co_await relay.waitBeforeReconnecting();
  }
  co_await relay.end();
}

}  // namespace obelin::native_messaging
