/*
 * Sends tool calls to the desktop application over one cached connection, made on first need and
 * replaced once it has ended. The lock guards the cached pointer, not the calls, so several calls
 * can wait for replies on the same link. Failures come back as tool results with isError set.
 */
#include "tool_forwarder.h"

#include "mcp_messages.h"

namespace obelin::mcp {

using nlohmann::json;

rt::Task<ToolForwarder::Connected> ToolForwarder::connection(const std::string& clientName) {
  // Held while connecting too, so calls that start together share one connection.
  auto held = co_await lock_.acquire();
  if (cached_) {
    // This process serves no requests of its own.
    while (auto request = cached_->inbox().tryReceive()) {
      request->connection->sendReply(request->id, std::unexpected(std::string("not supported")));
    }
    if (cached_->ended()) cached_.reset();
  }
  if (!cached_) {
    auto made = co_await ipc::connectToDesktop("mcp", clientName, env_);
    if (!made) co_return std::unexpected(made.error());
    cached_ = std::move(*made);
  }
  co_return cached_;
}

rt::Task<void> ToolForwarder::forget(const std::shared_ptr<ipc::ClientConnection>& gone) {
  auto held = co_await lock_.acquire();
  // Another call may have reconnected already; without the comparison its new link would be
  // dropped.
  if (cached_ == gone) cached_.reset();
}

rt::Task<void> ToolForwarder::close() {
  auto held = co_await lock_.acquire();
  if (!cached_) co_return;
  co_await cached_->close();
  cached_.reset();
}

rt::Task<json> ToolForwarder::callTool(const ToolRoute& route, json arguments,
                                       std::string clientName) {
  for (int attempt = 0;; ++attempt) {
    auto link = co_await connection(clientName);
    if (!link) co_return toolResult(link.error(), true);
    // `arguments` isn't moved, because a second attempt needs it again.
    auto reply = co_await (*link)->handle().callPeer(route.method, arguments, route.answerLimit);
    if (reply)
      co_return toolResult(reply->dump(2, ' ', false, json::error_handler_t::replace), false);
    if (reply.error() == ipc::kDisconnected) {
      co_await forget(*link);
      // Allows one resend: a disconnect on attempt 0 loops, and one on attempt 1 is reported.
      if (route.retryOnDisconnect && attempt == 0) continue;
      co_return toolResult(std::string(kQuitBeforeAnswering), true);
    }
    if (reply.error() == ipc::kTimedOut) co_return toolResult(std::string(kAnsweredTooLate), true);
    co_return toolResult(reply.error(), true);
  }
}

}  // namespace obelin::mcp
