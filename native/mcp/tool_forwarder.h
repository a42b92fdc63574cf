#pragma once

// Forwards agent tool calls over one cached pipe connection to the desktop
// application, connecting on first use and again after the connection ended.

#include <memory>

#include "async_lock.h"
#include "client.h"
#include "mcp_session.h"

namespace obelin::mcp {

class ToolForwarder : public ToolCaller {
 public:
  explicit ToolForwarder(EnvLookup env = processEnvironment()) : env_(std::move(env)) {}

  rt::Task<nlohmann::json> callTool(const ToolRoute& route, nlohmann::json arguments,
                                    std::string clientName) override;

  // Ends the cached connection and waits for its tasks (the end of the process).
  rt::Task<void> close();

 private:
  using Connected = std::expected<std::shared_ptr<ipc::ClientConnection>, std::string>;
  rt::Task<Connected> connection(const std::string& clientName);
  rt::Task<void> forget(const std::shared_ptr<ipc::ClientConnection>& gone);

  EnvLookup env_;
  rt::AsyncLock lock_;
  std::shared_ptr<ipc::ClientConnection> cached_;
};

}  // namespace obelin::mcp
