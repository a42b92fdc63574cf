/*
 * Sorts a parsed value by its members and converts between answer objects and Outcome. A "method"
 * member decides first: if it is text the value is a request, even when it also carries a result.
 * Without one, a text "id" makes it a response.
 */
#include "message.h"

namespace obelin::ipc {

using nlohmann::json;

Incoming classify(json value) {
  if (!value.is_object()) return Ignored{};
  const auto method = value.find("method");
  if (method == value.end()) {
    const auto id = value.find("id");
    if (id == value.end() || !id->is_string()) return Ignored{};
    return Response{id->get<std::string>(), outcomeOf(value)};
  }
  if (!method->is_string()) return Ignored{};
  Request request{json(nullptr), method->get<std::string>(), json(nullptr)};
  // A request's id may be any JSON value, while a response's must be text to match the keys of the
  // pending table.
  if (const auto id = value.find("id"); id != value.end()) request.id = std::move(*id);
  if (const auto params = value.find("params"); params != value.end()) {
    request.params = std::move(*params);
  }
  return request;
}

Outcome outcomeOf(json& answer) {
  // A null error counts as none: {"error": null, "result": 5} succeeds with 5, while {"error":
  // {"code": 1}} fails with "failed".
  if (const auto error = answer.find("error"); error != answer.end() && !error->is_null()) {
    return std::unexpected(error->is_string() ? error->get<std::string>() : std::string("failed"));
  }
  // The result is moved out, so the answer object is spent afterwards.
  if (const auto result = answer.find("result"); result != answer.end()) return std::move(*result);
  return json(nullptr);
}

std::string encodeReply(const json& id, const Outcome& outcome) {
  json reply = {{"id", id}};
  if (outcome) {
    reply["result"] = *outcome;
  } else {
    reply["error"] = outcome.error();
  }
  return reply.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace obelin::ipc
