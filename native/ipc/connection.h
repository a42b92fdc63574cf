#pragma once

// One pipe connection as both sides see it once the handshake is done: an
// outgoing queue drained by one writer task, a table of calls waiting for
// their answers, and the call counter.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>

#include "async_queue.h"
#include "line_reader.h"
#include "message.h"
#include "oneshot.h"
#include "task_group.h"

namespace obelin::ipc {

inline constexpr std::string_view kTimedOut = "timed out";
inline constexpr std::string_view kDisconnected = "disconnected";

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  // The socket's executor is the connection's strand: the reading loop and
  // the writer both run on it.
  explicit Connection(Socket socket) : socket_(std::move(socket)) {}
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Socket& socket() { return socket_; }
  rt::Executor executor() { return socket_.get_executor(); }

  // Queues one compact JSON text; false when the queue is closed.
  bool enqueue(std::string text) { return outgoing_.push(std::move(text)); }
  bool enqueue(const nlohmann::json& message);

  // Lets the writer finish what is queued, then close the sending side.
  void closeOutgoing() { outgoing_.close(); }

  // Starts the writer task on the connection's strand: it writes queued
  // messages in order until the queue is closed and drained or a write fails,
  // then closes the sending side. It keeps the connection alive meanwhile.
  void startWriter();

  // Sends a request and waits at most `limit` for its answer; the errors are
  // "timed out" and "disconnected". The caller must run on a strand.
  rt::Task<Outcome> callPeer(std::string_view method, nlohmann::json params,
                             rt::Clock::duration limit);

  // Queues the answer to a request; dropped when the connection has ended.
  void sendReply(const nlohmann::json& id, const Outcome& outcome);

  // Hands an answer to the call waiting for it; unknown ids are dropped.
  void deliver(Response response);

  // The connection has ended: every waiting call gets "disconnected", and so
  // does every later one.
  void failAllPending();

  // Ends the connection from any thread (shutting down, tests).
  void abort();

  // The connection's own tasks (its writer, and the reader on the companion
  // side); they keep it alive while they run.
  rt::TaskGroup& tasks() { return tasks_; }

  // Ends the connection and waits until its tasks have finished, so nothing
  // of it is left running when its owner goes.
  rt::Task<void> close();

 private:
  using Slot = std::shared_ptr<rt::Oneshot<Outcome>>;

  static rt::Task<void> runWriter(std::shared_ptr<Connection> self);

  Socket socket_;
  rt::AsyncQueue<std::string> outgoing_;
  std::mutex pendingMutex_;
  std::unordered_map<std::string, Slot> pending_;
  bool ended_ = false;
  std::atomic<std::uint64_t> callCounter_{0};
  rt::TaskGroup tasks_;
};

}  // namespace obelin::ipc
