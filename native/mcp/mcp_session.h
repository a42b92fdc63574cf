#pragma once

// What the agent server answers to each JSON-RPC message. Transport-free:
// the stdio loop feeds it parsed values.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "mcp_messages.h"
#include "runtime.h"
#include "tool_catalogue.h"

namespace obelin::mcp {

// Forwards one tool call to the desktop application and turns the outcome
// into a tool result.
class ToolCaller {
 public:
  virtual ~ToolCaller() = default;
  virtual rt::Task<nlohmann::json> callTool(const ToolRoute& route, nlohmann::json arguments,
                                            std::string clientName) = 0;
};

class McpSession {
 public:
  explicit McpSession(ToolCaller& caller) : caller_(caller) {}

  // An object or an array from one line; nullopt when nothing is answered.
  rt::Task<std::optional<nlohmann::json>> handleValue(nlohmann::json value);

  // One message of a line or of a batch.
  rt::Task<std::optional<nlohmann::json>> handleMessage(nlohmann::json message);

  // tools/call lines run in their own task so they never hold up the others.
  static bool runsOnItsOwn(const nlohmann::json& value);

  const std::string& clientName() const { return clientName_; }

 private:
  rt::Task<nlohmann::json> callTool(const nlohmann::json& id, const nlohmann::json& params);

  ToolCaller& caller_;
  std::string clientName_{kDefaultClientName};
};

}  // namespace obelin::mcp
