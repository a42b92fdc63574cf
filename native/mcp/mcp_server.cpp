// The agent server role: MCP over standard input and output, tool calls
// forwarded to the desktop application.

#include <csignal>
#include <cstdio>
#include <list>
#include <vector>

#include "json_line.h"
#include "mcp_messages.h"
#include "mcp_session.h"
#include "roles.h"
#include "stdio_lines.h"
#include "tool_forwarder.h"

namespace obelin::mcp {

namespace asio = rt::asio;
using nlohmann::json;

namespace {

constexpr auto kDrainLimit = std::chrono::seconds(3);

std::string encode(const json& answer) {
  return answer.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Tool calls still running; each can be cancelled when input has ended.
// Shared with the completion handlers, which may outlive the loop when a
// cancelled call is slow to notice.
class InFlight : public std::enable_shared_from_this<InFlight> {
 public:
  explicit InFlight(asio::any_io_executor executor) : idle_(executor) {}

  void start(McpSession& session, json message,
             std::shared_ptr<rt::BlockingQueue<std::string>> out) {
    auto signal = signals_.emplace(signals_.end());
    asio::co_spawn(idle_.get_executor(), session.handleMessage(std::move(message)),
                   asio::bind_cancellation_slot(
                       signal->slot(), [self = shared_from_this(), signal, out](
                                           std::exception_ptr error, std::optional<json> answer) {
                         if (!error && answer) out->push(encode(*answer));
                         self->signals_.erase(signal);
                         self->idle_.cancel();
                       }));
  }

  bool empty() const { return signals_.empty(); }

  // Waits for every call until the deadline, then cancels those left and
  // gives them a moment to wind down.
  rt::Task<void> drain(rt::Clock::time_point deadline) {
    while (!signals_.empty() && rt::Clock::now() < deadline) co_await waitUntil(deadline);
    for (auto& signal : signals_) signal.emit(asio::cancellation_type::terminal);
    const auto giveUp = rt::Clock::now() + std::chrono::milliseconds(500);
    while (!signals_.empty() && rt::Clock::now() < giveUp) co_await waitUntil(giveUp);
  }

 private:
  rt::Task<void> waitUntil(rt::Clock::time_point when) {
    idle_.expires_at(when);
    co_await idle_.async_wait(asio::as_tuple(asio::use_awaitable));
  }

  asio::steady_timer idle_;
  std::list<asio::cancellation_signal> signals_;
};

// Everything runs on this task's strand: one event loop, as the protocol expects.
rt::Task<void> serve(rt::AsyncQueue<ipc::SplitLine>& lines,
                     std::shared_ptr<rt::BlockingQueue<std::string>> out) {
  // Outlive this task like the calls that use them.
  auto forwarder = std::make_shared<ToolForwarder>();
  auto session = std::make_shared<McpSession>(*forwarder);
  auto inFlight = std::make_shared<InFlight>(co_await asio::this_coro::executor);
  const auto parseError = encode(rpcError(nullptr, rpc::kParseError, "Parse error"));

  for (;;) {
    auto line = co_await lines.receive();
    if (!line) break;
    if (line->overLong) {
      out->push(parseError);
      continue;
    }
    if (ipc::isBlankLine(line->text)) continue;
    auto value = ipc::parseJsonLine(line->text);
    if (!value) {
      out->push(parseError);
      continue;
    }
    if (McpSession::runsOnItsOwn(*value)) {
      inFlight->start(*session, std::move(*value), out);
      continue;
    }
    auto answer = co_await session->handleValue(std::move(*value));
    if (answer) out->push(encode(*answer));
  }
  co_await inFlight->drain(rt::Clock::now() + kDrainLimit);
  co_await forwarder->close();
  if (!inFlight->empty()) {
    // Calls that ignored cancellation still refer to these: keep them until exit.
    static std::vector<std::shared_ptr<void>> abandoned;
    abandoned.push_back(forwarder);
    abandoned.push_back(session);
  }
}

}  // namespace

}  // namespace obelin::mcp

void obelin::mcp::runAgentServer() {
  // A closed standard output must not kill the process.
  std::signal(SIGPIPE, SIG_IGN);
  rt::AsyncQueue<ipc::SplitLine> lines;
  auto out = std::make_shared<rt::BlockingQueue<std::string>>();
  std::jthread writer = startLineWriter(1, *out);
  std::jthread reader = startLineReader(0, lines);
  try {
    rt::blockOn(serve(lines, out));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "obelin: agent server failed: %s\n", e.what());
  }
  out->close();
}
