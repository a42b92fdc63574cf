#pragma once

// The desktop application's end of the local pipe: writes a fresh token,
// listens, runs the handshake for each connection, keeps `Peers` and hands
// every request to the router. Needs no window.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "data_directory.h"
#include "message.h"
#include "peers.h"
#include "runtime.h"
#include "secure_buffer.h"
#include "task_group.h"

namespace obelin::ipc {

inline constexpr std::uint64_t kMaxHandshakes = 16;
inline constexpr auto kHandshakeStepLimit = std::chrono::seconds(5);

struct PeerInfo {
  std::uint64_t number = 0;
  Role role = Role::Agent;
  std::string clientName;
};

// Answers requests by the peer's role. Each request runs in its own task.
class RequestRouter {
 public:
  virtual ~RequestRouter() = default;
  virtual rt::Task<Outcome> route(PeerInfo peer, std::string method, nlohmann::json params) = 0;
};

// What the shell shows: "peers:changed" to the vault window.
class PeerEvents {
 public:
  virtual ~PeerEvents() = default;
  // {"browser": count, "agent": count}
  virtual void peersChanged(const nlohmann::json& payload) = 0;
};

// The agent bridge's part of a peer change: dropping what belonged to
// connections that are gone.
class PeerWatcher {
 public:
  virtual ~PeerWatcher() = default;
  virtual void peersChanged(const Peers& peers) = 0;
};

struct PipeServerContext {
  Peers& peers;
  RequestRouter& router;
  PeerEvents& events;
  PeerWatcher* agentState = nullptr;
  EnvLookup env = processEnvironment();
  // Called once the socket listens (tests wait for it).
  std::function<void()> onListening;
};

class PipeServer {
 public:
  explicit PipeServer(PipeServerContext& context) : context_(context) {}

  // Runs until stop(); a start failure is written to stderr as
  // "obelin: ipc server stopped: <reason>" and ends the task. It ends only
  // after every connection and request task it started, so the owner may free
  // the context once it is over.
  rt::Task<void> run();

  // Stops accepting, ends every open connection and cancels the requests
  // still being answered. Thread-safe.
  void stop();

 private:
  rt::Task<void> serveConnection(std::shared_ptr<const SecretString> token,
                                 std::shared_ptr<Connection> connection);
  void track(const std::shared_ptr<Connection>& connection);

  PipeServerContext& context_;
  std::mutex mutex_;
  bool stopped_ = false;
  std::function<void()> closeAcceptor_;
  std::vector<std::weak_ptr<Connection>> connections_;
  rt::TaskGroup connectionTasks_;
  rt::TaskGroup requestTasks_;
};

// {"browser": n, "agent": n} for "peers:changed".
nlohmann::json peerCounts(const Peers& peers);

}  // namespace obelin::ipc
