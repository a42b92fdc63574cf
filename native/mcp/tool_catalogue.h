#pragma once

// The nine agent tools: what tools/list shows, and the pipe method and answer
// limit each tool call is forwarded with.

#include <chrono>
#include <nlohmann/json.hpp>
#include <span>
#include <string_view>

namespace obelin::mcp {

struct ToolRoute {
  std::string_view name;
  std::string_view method;
  std::chrono::seconds answerLimit;
  // Only these may be sent again after the desktop application went away.
  bool retryOnDisconnect;
};

std::span<const ToolRoute> toolRoutes();
const ToolRoute* findTool(std::string_view name);

// The `tools` array of tools/list, in catalogue order.
const nlohmann::json& toolDefinitions();

}  // namespace obelin::mcp
