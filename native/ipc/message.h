#pragma once

// The messages that flow on a pipe connection after the handshake, and how an
// incoming value is told apart.

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>

namespace obelin::ipc {

// A reply: a JSON value, or an error text.
using Outcome = std::expected<nlohmann::json, std::string>;

struct Response {
  std::string id;
  Outcome outcome;
};

struct Request {
  nlohmann::json id;  // null when absent
  std::string method;
  nlohmann::json params;  // null when absent
};

struct Ignored {};

using Incoming = std::variant<Ignored, Response, Request>;

Incoming classify(nlohmann::json value);

// The outcome an answer object carries: a non-null `error` fails (its text,
// or "failed" when it is not text); otherwise `result`, null when absent.
Outcome outcomeOf(nlohmann::json& answer);

// {"id", "result"} or {"id", "error"}, compact.
std::string encodeReply(const nlohmann::json& id, const Outcome& outcome);

}  // namespace obelin::ipc
