#pragma once

// JSON-RPC 2.0 answers and the fixed texts of the agent server.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace obelin::mcp {

inline constexpr std::string_view kDefaultClientName = "MCP client";
inline constexpr std::string_view kQuitBeforeAnswering =
    "Obelin quit or restarted before answering. Make sure it's open and try again.";
inline constexpr std::string_view kAnsweredTooLate = "Obelin didn't answer in time. Try again.";

namespace rpc {
inline constexpr int kParseError = -32700;
inline constexpr int kInvalidRequest = -32600;
inline constexpr int kMethodNotFound = -32601;
inline constexpr int kInvalidParams = -32602;
}  // namespace rpc

nlohmann::json rpcResult(const nlohmann::json& id, nlohmann::json result);
nlohmann::json rpcError(const nlohmann::json& id, int code, std::string message);

// A display name from outside: cleaned to 80 characters on one line; the
// default client name when it is not text or nothing is left.
std::string displayName(const nlohmann::json& value);

// The result of initialize for the given params.
nlohmann::json initializeResult(const nlohmann::json& params);

// {"content": [{"type": "text", "text": ...}], "isError": ...}
nlohmann::json toolResult(std::string text, bool isError);

}  // namespace obelin::mcp
