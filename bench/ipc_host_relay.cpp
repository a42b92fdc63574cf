// Native-messaging frames relayed per second through the extension host:
// the pretend browser pipelines requests, the desktop router answers them,
// the host relays both ways. Also the host's peak memory.
// Usage: obelin-ipc-host-relay [requests]

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "agent_state.h"
#include "build_config.h"
#include "ipc_bench_support.h"
#include "peers/desktop_router.h"
#include "raw_peer.h"

namespace {

using namespace obelin;
using nlohmann::json;

std::string frame(const json& message) {
  return testing::nativeFrame(message.dump());
}

bool skipFrame(testing::Child& host) {
  return testing::readNativeFrame(host).has_value();
}

}  // namespace

int main(int argc, char** argv) {
  const int requests = argc > 1 ? std::atoi(argv[1]) : 50'000;
  testing::TempFolders folders;
  agent::AgentState state(false);
  shell::DesktopRouter router(state);
  testing::TestDesktop desktop(folders, router);
  desktop.start();

  const std::string origin = "chrome-extension://" + std::string(build::extensionId) + "/";
  testing::Child host({"obelin", origin}, folders.childEnvironment());
  if (!skipFrame(host)) return 1;  // {"type":"status","app":true}

  const auto start = std::chrono::steady_clock::now();
  std::thread browser([&] {
    std::string batch;
    for (int i = 0; i < requests; ++i) {
      batch += frame({{"id", std::to_string(i)}, {"method", "status"}, {"params", {{"n", i}}}});
      if (batch.size() > 65536) host.write(std::exchange(batch, {}));
    }
    host.write(batch);
  });
  int answered = 0;
  while (answered < requests && skipFrame(host)) ++answered;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  browser.join();
  const long peak = bench::peakKib(host.pid());
  host.finish();
  std::printf(
      "extension host: %d requests answered in %.3f s: %.0f round trips/s, %.0f frames/s "
      "relayed (request in + answer out)\n",
      answered, seconds, answered / seconds, 2 * answered / seconds);
  std::printf("extension host peak memory: %.1f MiB\n", double(peak) / 1024.0);
  return answered == requests ? 0 : 1;
}
