// Round trip of a tool call: agent server → socket → desktop-side router that
// answers at once → back; and the bare socket call underneath it.
// Usage: obelin-ipc-roundtrip [calls]   (OBELIN_BIN_DIR names the program's folder)

#include <cstdio>
#include <cstdlib>

#include "client.h"
#include "ipc_bench_support.h"
#include "raw_peer.h"

namespace {

using namespace obelin;
using nlohmann::json;

class AnswerAtOnce : public ipc::RequestRouter {
 public:
  rt::Task<ipc::Outcome> route(ipc::PeerInfo, std::string, json) override {
    co_return json{{"app", true}};
  }
};

rt::Task<std::vector<double>> socketCalls(std::shared_ptr<ipc::ClientConnection> link, int calls) {
  std::vector<double> micros;
  micros.reserve(std::size_t(calls));
  for (int i = 0; i < calls; ++i) {
    const auto start = std::chrono::steady_clock::now();
    auto answer =
        co_await link->handle().callPeer("status", json::object(), std::chrono::seconds(5));
    if (!answer) throw std::runtime_error(answer.error());
    micros.push_back(bench::Micros(std::chrono::steady_clock::now() - start).count());
  }
  co_return micros;
}

}  // namespace

int main(int argc, char** argv) {
  const int calls = argc > 1 ? std::atoi(argv[1]) : 10'000;
  testing::TempFolders folders;
  AnswerAtOnce router;
  testing::TestDesktop desktop(folders, router);
  desktop.start();

  auto link = rt::blockOn(ipc::connectToDesktop("mcp", "bench", folders.env()));
  if (!link) {
    std::fprintf(stderr, "connect failed: %s\n", link.error().c_str());
    return 1;
  }
  bench::printLatencies("socket call (client -> router -> client)",
                        rt::blockOn(socketCalls(*link, calls)));

  testing::Child agent({"obelin", "--mcp"}, folders.childEnvironment());
  std::vector<double> micros;
  micros.reserve(std::size_t(calls));
  for (int i = 0; i < calls; ++i) {
    const std::string request =
        json{{"jsonrpc", "2.0"},
             {"id", i},
             {"method", "tools/call"},
             {"params", {{"name", "obelin_status"}, {"arguments", json::object()}}}}
            .dump() +
        "\n";
    const auto start = std::chrono::steady_clock::now();
    agent.write(request);
    const auto line = agent.readOutLine();
    if (!line || line->find("\"isError\":false") == std::string::npos) {
      std::fprintf(stderr, "unexpected answer: %s\n", line ? line->c_str() : "(none)");
      return 1;
    }
    micros.push_back(bench::Micros(std::chrono::steady_clock::now() - start).count());
  }
  const long peak = bench::peakKib(agent.pid());
  agent.finish();
  bench::printLatencies("tools/call via obelin --mcp (stdio + socket)", micros);
  std::printf("agent server peak memory after %d calls: %.1f MiB\n", calls, double(peak) / 1024.0);
  return 0;
}
