/*
 * Decides what each parsed JSON-RPC value is answered with, if anything. A value is either one
 * message or a batch, and a batch is taken apart and handled one element at a time. Requests are
 * dispatched by method name, and tools/call is checked against the catalogue before it goes to the
 * ToolCaller. The client name stored by initialize accompanies later tool calls.
 */
#include "mcp_session.h"

#include "mcp_messages.h"

namespace obelin::mcp {

using nlohmann::json;

namespace {

bool isNumberOrText(const json& id) {
  return id.is_number() || id.is_string();
}

}  // namespace

// A batch is an array and gives false, so tool calls inside it run one after another in
// handleValue.
bool McpSession::runsOnItsOwn(const json& value) {
  if (!value.is_object()) return false;
  const auto method = value.find("method");
  return method != value.end() && method->is_string() && method->get<std::string>() == "tools/call";
}

rt::Task<std::optional<json>> McpSession::handleValue(json value) {
  if (!value.is_array()) co_return co_await handleMessage(std::move(value));
  if (value.empty()) co_return rpcError(nullptr, rpc::kInvalidRequest, "Empty batch");
  json answers = json::array();
  for (auto& element : value) {
    auto answer = co_await handleMessage(std::move(element));
    if (answer) answers.push_back(std::move(*answer));
  }
  // A batch of notifications alone yields no answer at all, not an empty array.
  if (answers.empty()) co_return std::nullopt;
  co_return answers;
}

rt::Task<std::optional<json>> McpSession::handleMessage(json message) {
  if (!message.is_object()) co_return rpcError(nullptr, rpc::kInvalidRequest, "Invalid request");
  const auto idMember = message.find("id");
  const auto method = message.find("method");
  if (method == message.end() || !method->is_string()) {
    if (idMember == message.end())
      co_return rpcError(nullptr, rpc::kInvalidRequest, "Invalid request");
    // A message with an id and a result or error is itself a reply, and replying to it would be
    // wrong.
    if (message.contains("result") || message.contains("error")) co_return std::nullopt;
    co_return rpcError(*idMember, rpc::kInvalidRequest, "Invalid request");
  }
  // Notifications are never acted on.
  if (idMember == message.end() || !isNumberOrText(*idMember)) co_return std::nullopt;
  const json id = *idMember;
  const std::string name = method->get<std::string>();
  const json params = message.contains("params") ? message["params"] : json(nullptr);

  if (name == "ping") co_return rpcResult(id, json::object());
  if (name == "initialize") {
    const json clientInfo =
        params.is_object() && params.contains("clientInfo") ? params["clientInfo"] : json(nullptr);
    // A missing or non-text name sets the default again, even if an earlier initialize gave one.
    clientName_ = displayName(
        clientInfo.is_object() && clientInfo.contains("name") ? clientInfo["name"] : json(nullptr));
    co_return rpcResult(id, initializeResult(params));
  }
  if (name == "tools/list") co_return rpcResult(id, {{"tools", toolDefinitions()}});
  if (name == "tools/call") co_return co_await callTool(id, params);
  co_return rpcError(id, rpc::kMethodNotFound, "Method not found: " + displayName(*method));
}

rt::Task<json> McpSession::callTool(const json& id, const json& params) {
  if (!params.is_object() || !params.contains("name") || !params["name"].is_string()) {
    co_return rpcError(id, rpc::kInvalidParams, "Missing tool name");
  }
  const ToolRoute* route = findTool(params["name"].get<std::string>());
  if (!route) {
    co_return rpcError(id, rpc::kInvalidParams, "Unknown tool: " + displayName(params["name"]));
  }
  // Absent and null arguments both become {}, while [] or "x" is refused below.
  json arguments = params.contains("arguments") ? params["arguments"] : json(nullptr);
  if (arguments.is_null()) arguments = json::object();
  if (!arguments.is_object()) {
    co_return rpcError(id, rpc::kInvalidParams, "Tool arguments must be an object");
  }
  // Forwarding failures arrive as tool results with isError set; only the checks above produce
  // JSON-RPC errors.
  co_return rpcResult(id, co_await caller_.callTool(*route, std::move(arguments), clientName_));
}

}  // namespace obelin::mcp
