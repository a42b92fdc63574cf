/*
 * Multiplexes calls over one socket. callPeer files a slot under a fresh id, queues the request
 * text and suspends until deliver moves the matching answer into that slot. Once the writer runs,
 * output goes through one queue and one task, so messages cannot interleave. pendingMutex_ guards
 * the table and ended_ together: a call is either filed before failAllPending takes the table, and
 * is woken by it, or sees ended_ and fails at once.
 */
#include "connection.h"

namespace obelin::ipc {

namespace asio = rt::asio;
using nlohmann::json;

bool Connection::enqueue(const json& message) {
  // Invalid UTF-8 is replaced rather than making dump throw. Compact output holds no raw line
  // feed, which the line framing relies on.
  return enqueue(message.dump(-1, ' ', false, json::error_handler_t::replace));
}

void Connection::startWriter() {
  tasks_.spawn(executor(), runWriter(shared_from_this()), "ipc writer failed");
}

rt::Task<void> Connection::runWriter(std::shared_ptr<Connection> self) {
  auto& outgoing = self->outgoing_;
  auto& socket = self->socket_;
  std::string batch;
  // GCC 12 mishandles a co_await inside a loop condition's declaration.
  for (;;) {
    auto first = co_await outgoing.receive();
    if (!first) break;
    batch.clear();
    batch.append(*first).push_back('\n');
    // Messages already waiting join the same write, in queue order.
    for (auto& more : outgoing.takeAll()) batch.append(more).push_back('\n');
    auto [error, written] = co_await asio::async_write(socket, asio::buffer(batch),
                                                       asio::as_tuple(asio::use_awaitable));
    if (error) {
      // Later enqueue calls now return false, so callPeer fails at once instead of waiting out its
      // limit.
      outgoing.close();
      break;
    }
  }
  boost::system::error_code ignored;
  socket.shutdown(Socket::shutdown_send, ignored);
}

rt::Task<Outcome> Connection::callPeer(std::string_view method, json params,
                                       rt::Clock::duration limit) {
  const std::string id = "r" + std::to_string(++callCounter_);
  auto slot = std::make_shared<rt::Oneshot<Outcome>>();
  {
    std::lock_guard lock(pendingMutex_);
    if (ended_) co_return std::unexpected(std::string(kDisconnected));
    // Filed before the request is queued; otherwise a quick answer could reach deliver first and
    // be dropped.
    pending_.emplace(id, slot);
  }
  const json request = {{"id", id}, {"method", method}, {"params", std::move(params)}};
  if (!enqueue(request)) {
    std::lock_guard lock(pendingMutex_);
    pending_.erase(id);
    co_return std::unexpected(std::string(kDisconnected));
  }
  auto answer = co_await rt::withTimeout(slot->receive(), limit);
  if (!answer) {
    std::lock_guard lock(pendingMutex_);
    pending_.erase(id);
    co_return std::unexpected(std::string(kTimedOut));
  }
  // The outer value is empty on a timeout, the inner one when failAllPending closed the slot.
  if (!*answer) co_return std::unexpected(std::string(kDisconnected));
  co_return std::move(**answer);
}

void Connection::sendReply(const json& id, const Outcome& outcome) {
  enqueue(encodeReply(id, outcome));
}

void Connection::deliver(Response response) {
  Slot slot;
  {
    std::lock_guard lock(pendingMutex_);
    const auto found = pending_.find(response.id);
    if (found == pending_.end()) return;
    slot = std::move(found->second);
    pending_.erase(found);
  }
  slot->send(std::move(response.outcome));
}

void Connection::failAllPending() {
  std::unordered_map<std::string, Slot> waiting;
  {
    std::lock_guard lock(pendingMutex_);
    ended_ = true;
    waiting.swap(pending_);
  }
  for (auto& [id, slot] : waiting) slot->close();
}

void Connection::abort() {
  // Posted so that the socket is touched on its own strand; the captured pointer keeps the
  // connection alive until then.
  asio::post(socket_.get_executor(), [self = shared_from_this()] {
    boost::system::error_code ignored;
    self->socket_.shutdown(Socket::shutdown_both, ignored);
    self->socket_.cancel(ignored);
    self->outgoing_.close();
  });
}

rt::Task<void> Connection::close() {
  abort();
  co_await tasks_.ended();
}

}  // namespace obelin::ipc
