/*
 * Connects to the desktop application over a local socket and sets up the connection for use.
 * handshake() exchanges hello, challenge, auth and welcome as JSON lines, and each side proves
 * that it knows the token before normal traffic starts. After that readUntilEnd() owns the reading
 * side: responses go to the calls waiting on the connection, requests into the inbox. Failures
 * come back as texts for the user.
 */
#include "client.h"

#include "handshake_proof.h"
#include "line_reader.h"
#include "pipe_location.h"
#include "random_hex.h"
#include "secure_buffer.h"

namespace obelin::ipc {

namespace asio = rt::asio;
using nlohmann::json;

namespace {

// Applies to each awaited answer separately, not to the handshake as a whole.
constexpr auto kStepLimit = std::chrono::seconds(5);

using Connected = std::expected<std::shared_ptr<ClientConnection>, std::string>;

std::unexpected<std::string> failure(std::string_view text) {
  return std::unexpected(std::string(text));
}

rt::Task<bool> writeLine(Socket& socket, const json& message) {
  // dump() without indentation escapes newlines inside strings, so the added one is the only one
  // and ends the message. The local string lives in the coroutine frame until the write is done.
  const std::string line = message.dump() + "\n";
  auto [error, written] =
      co_await asio::async_write(socket, asio::buffer(line), asio::as_tuple(asio::use_awaitable));
  co_return !error;
}

bool hasType(const json& value, std::string_view type) {
  // The type checks come before get(), which would throw on a value that isn't a string.
  if (!value.is_object()) return false;
  const auto found = value.find("type");
  return found != value.end() && found->is_string() && found->get<std::string>() == type;
}

rt::Task<void> readUntilEnd(std::shared_ptr<Connection> connection,
                            std::shared_ptr<rt::AsyncQueue<IncomingRequest>> inbox,
                            std::shared_ptr<LineReader> reader) {
  for (;;) {
    auto message = co_await reader->readMessage();
    if (!message) break;
    auto incoming = classify(std::move(*message));
    if (auto* response = std::get_if<Response>(&incoming)) {
      connection->deliver(std::move(*response));
    } else if (auto* request = std::get_if<Request>(&incoming)) {
      inbox->push({std::move(request->id), std::move(request->method), std::move(request->params),
                   connection});
    }
  }
  // No more responses can arrive, so waiting calls are failed here; closing the inbox then tells
  // its consumer, and ended(), that no request will follow.
  connection->failAllPending();
  inbox->close();
}

// Runs on the connection's own strand, which the reading and writing tasks share.
rt::Task<Connected> handshake(std::string role, std::string clientName, EnvLookup env) {
  auto tokenText = readToken(dataDirectory(env));
  if (!tokenText) co_return failure(kNotRunning);
  const SecretString token(std::move(*tokenText));
  const auto path = pipePath(env);
  if (!path) co_return failure(path.error());

  auto connection = std::make_shared<Connection>(Socket(co_await asio::this_coro::executor));
  Socket& socket = connection->socket();
  auto [connectError] = co_await socket.async_connect(
      asio::local::stream_protocol::endpoint(path->string()), asio::as_tuple(asio::use_awaitable));
  if (connectError) co_return failure(kNotRunning);

  const std::string clientNonce = randomHex(kNonceBytes);
  const json hello = {
      {"type", "hello"}, {"role", role}, {"client", clientName}, {"nonce", clientNonce}};
  if (!co_await writeLine(socket, hello)) co_return failure(kNotRunning);

  auto reader = std::make_shared<LineReader>(socket);
  auto challenge = co_await rt::withTimeout(reader->readMessage(), kStepLimit);
  // The outer test covers a timeout, the inner one a stream that ended; both count as not running.
  if (!challenge || !*challenge) co_return failure(kNotRunning);
  const json& offer = **challenge;
  if (!hasType(offer, "challenge") || !offer.contains("nonce") || !offer["nonce"].is_string() ||
      !isValidNonce(offer["nonce"].get<std::string>())) {
    co_return failure(kRefused);
  }
  const std::string serverNonce = offer["nonce"].get<std::string>();
  const auto proof = offer.find("proof");
  // The server's proof is checked before the client sends its own, so a listener that doesn't know
  // the token never receives one.
  if (proof == offer.end() || !proof->is_string() ||
      !proofsMatch(proof->get<std::string>(),
                   handshakeProof(token.view(), "server", role, clientNonce, serverNonce))) {
    co_return failure(kImpostor);
  }
  const json auth = {
      {"type", "auth"},
      {"proof", handshakeProof(token.view(), "client", role, clientNonce, serverNonce)}};
  if (!co_await writeLine(socket, auth)) co_return failure(kNotRunning);

  auto welcome = co_await rt::withTimeout(reader->readMessage(), kStepLimit);
  if (!welcome || !*welcome) co_return failure(kNotRunning);
  if (!hasType(**welcome, "welcome")) co_return failure(kRefused);

  // The same reader goes on: it may already hold bytes that came after the welcome.
  auto inbox = std::make_shared<rt::AsyncQueue<IncomingRequest>>();
  const auto executor = connection->executor();
  // Started only now because the handshake writes to the socket directly, and two writers could
  // mix their lines.
  connection->startWriter();
  connection->tasks().spawn(executor, readUntilEnd(connection, inbox, reader), "ipc reader failed");
  co_return std::make_shared<ClientConnection>(connection, inbox);
}

}  // namespace

rt::Task<Connected> connectToDesktop(std::string role, std::string clientName, EnvLookup env) {
  co_return co_await rt::spawnAwaited(
      handshake(std::move(role), std::move(clientName), std::move(env)));
}

}  // namespace obelin::ipc
