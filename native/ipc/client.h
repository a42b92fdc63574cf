#pragma once

// The companion side of the pipe: finding the desktop application, proving
// the token both ways, then calls and incoming requests on one connection.

#include <expected>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "async_queue.h"
#include "connection.h"
#include "data_directory.h"
#include "runtime.h"

namespace obelin::ipc {

inline constexpr std::string_view kNotRunning =
    "Obelin isn't running. Open the Obelin app and try again.";
inline constexpr std::string_view kRefused =
    "Obelin refused the connection (restart Obelin and try again).";
inline constexpr std::string_view kImpostor =
    "Something other than Obelin is listening on Obelin's local connection, so Obelin won't "
    "talk to it. Quit other copies of Obelin and restart it.";

// A request the desktop application sent to this process.
struct IncomingRequest {
  nlohmann::json id;
  std::string method;
  nlohmann::json params;
  std::shared_ptr<Connection> connection;  // answer with sendReply on it
};

class ClientConnection {
 public:
  ClientConnection(std::shared_ptr<Connection> connection,
                   std::shared_ptr<rt::AsyncQueue<IncomingRequest>> inbox)
      : connection_(std::move(connection)), inbox_(std::move(inbox)) {}
  // Dropping the connection closes its sending side; the desktop sees the end.
  // Owners that end with their process call close() first: then nothing of
  // the connection still runs when this goes.
  ~ClientConnection() { connection_->closeOutgoing(); }
  ClientConnection(const ClientConnection&) = delete;
  ClientConnection& operator=(const ClientConnection&) = delete;

  Connection& handle() { return *connection_; }
  const std::shared_ptr<Connection>& shared() { return connection_; }

  // Closed once the connection has ended and every request has been taken.
  rt::AsyncQueue<IncomingRequest>& inbox() { return *inbox_; }
  bool ended() const { return inbox_->isClosed(); }

  // Ends the connection and waits for its reader and writer.
  rt::Task<void> close() { co_await connection_->close(); }

 private:
  std::shared_ptr<Connection> connection_;
  std::shared_ptr<rt::AsyncQueue<IncomingRequest>> inbox_;
};

// role is "mcp" or "chrome". The error is one of the three texts above, or
// the pipe layer's error for a path it cannot use.
rt::Task<std::expected<std::shared_ptr<ClientConnection>, std::string>> connectToDesktop(
    std::string role, std::string clientName, EnvLookup env = processEnvironment());

}  // namespace obelin::ipc
