/*
 * Runs the listening end of a challenge and response on one connection. The peer's hello supplies
 * a role and a nonce, the challenge answers with a fresh nonce and a proof, and the peer must then
 * return its own proof over the same values. Each side thus shows that it knows the token, which
 * is never put in a message here. The steps depend on this order, since both proofs need both
 * nonces.
 */
#include "server_handshake.h"

#include "clean_text.h"
#include "handshake_proof.h"
#include "pipe_server.h"
#include "random_hex.h"

namespace obelin::ipc {

using nlohmann::json;

namespace {

std::string textMember(const json& object, const char* name) {
  const auto found = object.find(name);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

bool isMessage(const json& value, std::string_view type) {
  return value.is_object() && value.contains("type") && value["type"].is_string() &&
         value["type"].get<std::string>() == type;
}

std::optional<AcceptedHello> denied(Connection& connection) {
  connection.enqueue(json{{"type", "denied"}});
  return std::nullopt;
}

}  // namespace

rt::Task<std::optional<AcceptedHello>> serverHandshake(Connection& connection, LineReader& reader,
                                                       const std::string& token) {
  auto hello = co_await rt::withTimeout(reader.readMessage(), kHandshakeStepLimit);
  // A wait or read that yields no message ends the handshake without queueing "denied".
  if (!hello || !*hello) co_return std::nullopt;
  const json& message = **hello;
  if (!isMessage(message, "hello")) co_return denied(connection);
  const auto role = roleFromName(textMember(message, "role"));
  const std::string clientNonce = textMember(message, "nonce");
  if (!role || !isValidNonce(clientNonce)) co_return denied(connection);

  // Both proofs cover the role, spelled as roleName gives it.
  const std::string roleText(roleName(*role));
  const std::string serverNonce = randomHex(kNonceBytes);
  connection.enqueue(
      json{{"type", "challenge"},
           {"nonce", serverNonce},
           {"proof", handshakeProof(token, "server", roleText, clientNonce, serverNonce)}});

  auto auth = co_await rt::withTimeout(reader.readMessage(), kHandshakeStepLimit);
  if (!auth || !*auth) co_return std::nullopt;
  const json& reply = **auth;
  const auto proof = isMessage(reply, "auth") ? reply.find("proof") : reply.end();
  // The label is "client" here and "server" in the challenge, so the two proofs are computed from
  // different inputs.
  if (proof == reply.end() || !proof->is_string() ||
      !proofsMatch(proof->get<std::string>(),
                   handshakeProof(token, "client", roleText, clientNonce, serverNonce))) {
    co_return denied(connection);
  }

  std::string name = cleanText(textMember(message, "client"), 80, false);
  if (name.empty()) name = "unknown";
  co_return AcceptedHello{*role, std::move(name)};
}

}  // namespace obelin::ipc
