/*
 * Accepts local connections and carries each one from handshake to teardown. run prepares the
 * token, path and listener, then gives each admitted socket a strand, a writer and a
 * serveConnection task. That task registers the peer, passes its answers to deliver and its
 * requests to the router, and undoes the registration when reading ends. stop may come at any
 * moment from another thread, so mutex_ guards stopped_, closeAcceptor_ and connections_.
 */
#include "pipe_server.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "pipe_location.h"
#include "secure_buffer.h"
#include "server_handshake.h"

namespace obelin::ipc {

namespace asio = rt::asio;
using nlohmann::json;
using Acceptor = asio::local::stream_protocol::acceptor;

namespace {

// Only processes of the same user may talk to the desktop application.
bool peerIsSameUser(Socket& socket) {
  ucred credentials{};
  socklen_t size = sizeof(credentials);
  // The kernel supplies these credentials, not the peer. A failed query counts as a different
  // user.
  if (getsockopt(socket.native_handle(), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) {
    return false;
  }
  return credentials.uid == geteuid();
}

// Gives back a handshake place that run has already counted; the constructor itself counts
// nothing. held_ makes sure the place is returned once, however often release is called.
class HandshakeSlot {
 public:
  explicit HandshakeSlot(Peers& peers) : peers_(peers) {}
  ~HandshakeSlot() { release(); }
  HandshakeSlot(const HandshakeSlot&) = delete;
  HandshakeSlot& operator=(const HandshakeSlot&) = delete;
  void release() {
    if (held_) --peers_.handshakesInProgress;
    held_ = false;
  }

 private:
  Peers& peers_;
  bool held_ = true;
};

std::expected<Acceptor, std::string> listen(const std::filesystem::path& path) {
  std::error_code ignored;
  // A socket file left from an earlier run would make bind fail with "address in use".
  std::filesystem::remove(path, ignored);
  Acceptor acceptor(rt::newStrand());
  boost::system::error_code error;
  acceptor.open(asio::local::stream_protocol(), error);
  if (!error) acceptor.bind(path.string(), error);
  // Owner only; peers of another uid are refused on accept in any case.
  if (!error && chmod(path.c_str(), 0600) != 0) {
    error = boost::system::error_code(errno, boost::system::system_category());
  }
  // Connecting is impossible until this call, so the mode is already narrowed when the first peer
  // can get in.
  if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error) return std::unexpected(error.message());
  return acceptor;
}

}  // namespace

json peerCounts(const Peers& peers) {
  return {{"browser", peers.count(Role::Browser)}, {"agent", peers.count(Role::Agent)}};
}

rt::Task<void> PipeServer::run() {
  const auto fail = [](const std::string& reason) {
    std::fprintf(stderr, "obelin: ipc server stopped: %s\n", reason.c_str());
  };
  const auto dataDir = ensureDataDirectory(context_.env);
  if (!dataDir) co_return fail(dataDir.error());
  auto token = writeNewToken(*dataDir);
  if (!token) co_return fail(token.error());
  auto secret = std::make_shared<const SecretString>(std::move(*token));
  const auto path = pipePath(context_.env);
  if (!path) co_return fail(path.error());
  auto listening = listen(*path);
  if (!listening) co_return fail(listening.error());
  auto acceptor = std::make_shared<Acceptor>(std::move(*listening));
  {
    std::lock_guard lock(mutex_);
    // stop may have come before there was an acceptor to close. Checking under the same lock that
    // publishes closeAcceptor_ leaves no gap in which a stop is missed.
    if (stopped_) co_return;
    closeAcceptor_ = [acceptor] {
      // stop may run on any thread, so the close is posted to the acceptor's strand; the capture
      // keeps the acceptor alive until then.
      asio::post(acceptor->get_executor(), [acceptor] {
        boost::system::error_code ignored;
        acceptor->close(ignored);
      });
    };
  }
  if (context_.onListening) context_.onListening();

  for (;;) {
    Socket socket(rt::newStrand());
    auto [error] = co_await acceptor->async_accept(socket, asio::as_tuple(asio::use_awaitable));
    // Tested before the error, because closing the acceptor also makes the pending accept fail and
    // that must end the loop, not retry.
    if (!acceptor->is_open()) break;
    if (error) {
      // Ignored, but not in a hot loop (out of file descriptors, say).
      co_await rt::sleep(std::chrono::milliseconds(10));
      continue;
    }
    if (!peerIsSameUser(socket)) continue;
    // Counting and testing are one atomic step on the old value: with 15 in progress this
    // connection becomes the sixteenth and goes on; with 16 the count is undone and the socket
    // closes as it leaves scope.
    if (context_.peers.handshakesInProgress++ >= kMaxHandshakes) {
      --context_.peers.handshakesInProgress;
      continue;
    }
    auto connection = std::make_shared<Connection>(std::move(socket));
    track(connection);
    connection->startWriter();
    connectionTasks_.spawn(connection->executor(), serveConnection(secret, connection),
                           "ipc connection failed");
  }
  {
    std::lock_guard lock(mutex_);
    closeAcceptor_ = nullptr;
  }
  // Connection and request tasks use the context to the end.
  co_await connectionTasks_.ended();
  // Waited for last: connection tasks start the request tasks, so once they have ended no new
  // request can appear.
  co_await requestTasks_.ended();
}

void PipeServer::stop() {
  std::lock_guard lock(mutex_);
  stopped_ = true;
  if (closeAcceptor_) closeAcceptor_();
  // The list holds weak pointers, so it never keeps a finished connection alive.
  for (auto& weak : connections_) {
    if (auto connection = weak.lock()) connection->abort();
  }
  connections_.clear();
  requestTasks_.cancel();
}

void PipeServer::track(const std::shared_ptr<Connection>& connection) {
  std::lock_guard lock(mutex_);
  // Accepted while stopping: it ends at once like the others.
  if (stopped_) return connection->abort();
  // Pruned on each accept, so the list does not grow with every connection ever made.
  std::erase_if(connections_, [](const auto& weak) { return weak.expired(); });
  connections_.push_back(connection);
}

namespace {

void publishPeers(PipeServerContext& context) {
  context.events.peersChanged(peerCounts(context.peers));
  if (context.agentState) context.agentState->peersChanged(context.peers);
}

}  // namespace

// Outlives the accept loop, never run(): run() waits for it.
rt::Task<void> PipeServer::serveConnection(std::shared_ptr<const SecretString> token,
                                           std::shared_ptr<Connection> connection) {
  PipeServerContext& context = context_;
  LineReader reader(connection->socket());
  std::optional<AcceptedHello> hello;
  {
    // The inner scope frees the handshake place as soon as the handshake ends, even by an
    // exception, rather than holding it for the whole connection.
    HandshakeSlot slot(context.peers);
    hello = co_await serverHandshake(*connection, reader, token->view());
  }
  if (!hello) {
    // Anything the handshake queued is still written before the writer ends, unless a write fails.
    connection->closeOutgoing();
    co_await connection->tasks().ended();
    co_return;
  }
  // Registered before the welcome is queued, so a peer that has read it is already listed.
  const std::uint64_t number = context.peers.add(hello->clientName, hello->role, connection);
  connection->enqueue(json{{"type", "welcome"}, {"role", roleName(hello->role)}});
  publishPeers(context);

  const PeerInfo peer{number, hello->role, hello->clientName};
  for (;;) {
    auto message = co_await reader.readMessage();
    if (!message) break;
    auto incoming = classify(std::move(*message));
    if (auto* response = std::get_if<Response>(&incoming)) {
      connection->deliver(std::move(*response));
    } else if (auto* request = std::get_if<Request>(&incoming)) {
      // A separate task keeps this loop reading while a request is answered; a route that calls
      // the same peer back gets its answer only through this loop. The values are parameters, not
      // captures, because the coroutine frame keeps parameters while the lambda object is gone
      // after this statement.
      requestTasks_.spawn(
          [](RequestRouter& router, std::shared_ptr<Connection> conn, PeerInfo from,
             Request req) -> rt::Task<void> {
            const Outcome outcome = co_await router.route(std::move(from), std::move(req.method),
                                                          std::move(req.params));
            conn->sendReply(req.id, outcome);
          }(context.router, connection, peer, std::move(*request)),
          "ipc request failed");
    }
  }

  // Removed before publishPeers, so the published counts no longer include this peer.
  context.peers.remove(number);
  // With reading over, no answer can arrive, so waiting calls are released now rather than at
  // their limits.
  connection->failAllPending();
  connection->closeOutgoing();
  publishPeers(context);
  // The writer may still be sending queued replies.
  co_await connection->tasks().ended();
}

}  // namespace obelin::ipc
