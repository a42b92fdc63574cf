// The extension host process between a pretend browser (this test) and a
// desktop pipe server in this process.
#include <gtest/gtest.h>

#include "agent_state.h"
#include "build_config.h"
#include "peers/desktop_router.h"
#include "raw_peer.h"

namespace obelin::native_messaging {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

const std::string kOrigin = "chrome-extension://" + std::string(build::extensionId) + "/";

std::string frame(const json& message) {
  return testing::nativeFrame(message.dump());
}

// Gives nullopt when no frame can be read within `wait`, which then fails the comparison with the
// expected message. A body that isn't JSON makes json::parse throw.
std::optional<json> nextMessage(testing::Child& host, std::chrono::milliseconds wait = 10s) {
  const auto body = testing::readNativeFrame(host, wait);
  if (!body) return std::nullopt;
  return json::parse(*body);
}

// The connection and params are taken by value because the coroutine can outlive the expression
// that starts it. The promise is only borrowed, so the caller has to keep it alive until its
// future has been read.
rt::Task<void> callInto(std::shared_ptr<ipc::Connection> connection, json params,
                        std::promise<ipc::Outcome>* out) {
  out->set_value(co_await connection->callPeer("ping", std::move(params), 10s));
}

TEST(ExtensionHost, RefusesOtherOrigins) {
  testing::TempFolders folders;
  // Well formed, with 32 letters from the a to p range, so the refusal rests on the id and not on
  // the shape.
  const std::string origin = "chrome-extension://" + std::string(32, 'b') + "/";
  const auto result = testing::runObelin({"obelin", origin}, folders.childEnvironment(), "");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "obelin: native messaging from " + origin + " refused (not an Obelin extension)\n");
  EXPECT_EQ(result.out, "");
}

TEST(ExtensionHost, WithoutTheAppItSaysSoAndEndsWithItsInput) {
  testing::TempFolders folders;
  // Two requests surround an answer to nothing asked, an array and the three bytes {x}. Only the
  // requests get replies, and the second shows that the bad frames didn't stop the reader. The
  // explicit length 7 (4 prefix bytes and 3 of body) is needed because the literal contains NUL
  // bytes.
  const auto result = testing::runObelin(
      {"obelin", kOrigin}, folders.childEnvironment(),
      frame({{"id", "1"}, {"method", "status"}}) + frame({{"id", "a9"}, {"result", 1}}) +
          frame(json::array()) + std::string("\x03\x00\x00\x00{x}", 7) +
          frame({{"id", "2"}, {"method", "x"}}));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "obelin: ignored a malformed message from the extension\n");
  const std::string notRunning = "Obelin isn't running. Open the Obelin app and try again.";
  EXPECT_EQ(result.out, frame({{"type", "status"}, {"app", false}}) +
                            frame({{"id", "1"}, {"error", notRunning}}) +
                            frame({{"id", "2"}, {"error", notRunning}}));
}

TEST(ExtensionHost, OversizedFrameEndsTheHost) {
  testing::TempFolders folders;
  // The prefix reads, least significant byte first, as 0x00100001, which is 1,048,577 or one byte
  // over 1 MiB. Just one byte of body follows, so the refusal comes from the announced length
  // alone.
  const auto result = testing::runObelin({"obelin", kOrigin}, folders.childEnvironment(),
                                         std::string("\x01\x00\x10\x00", 4) + "{");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "obelin: native messaging input: frame too large\n");
}

TEST(ExtensionHost, RelaysBothWays) {
  testing::TempFolders folders;
  agent::AgentState state(false);
  shell::DesktopRouter router(state);
  testing::TestDesktop desktop(folders, router);
  // Started before the desktop listens, so the first status is false and the later true can only
  // come from a new attempt by the host.
  testing::Child host({"obelin", kOrigin}, folders.childEnvironment());
  EXPECT_EQ(nextMessage(host), json({{"type", "status"}, {"app", false}}));
  desktop.start();  // the host tries again within 3 s
  EXPECT_EQ(nextMessage(host, 8s), json({{"type", "status"}, {"app", true}}));

  host.write(frame({{"id", "e1"}, {"method", "status"}, {"params", {1}}}));
  // The version is a literal here and build::version in the next test, so both pass only while the
  // two agree.
  EXPECT_EQ(nextMessage(host),
            json({{"id", "e1"}, {"result", {{"app", true}, {"version", "1.0.6"}}}}));
  host.write(frame({{"id", "e2"}, {"method", "fill"}}));
  EXPECT_EQ(nextMessage(host), json({{"id", "e2"}, {"error", "unknown method fill"}}));

  // The desktop asks the extension something; the host numbers it a1.
  const auto link = desktop.peers().list().at(0);
  EXPECT_EQ(link.clientName, "Obelin browser extension");
  std::promise<ipc::Outcome> answer;
  // Runs as a separate task because this thread has to play the browser: the outcome can't arrive
  // until the a1 request has been read and answered below.
  rt::spawn(callInto(link.connection, json{{"x", 1}}, &answer));
  EXPECT_EQ(nextMessage(host), json({{"id", "a1"}, {"method", "ping"}, {"params", {{"x", 1}}}}));
  // An error of null counts as no error, so the result is used.
  host.write(frame({{"id", "a1"}, {"error", nullptr}, {"result", "pong"}}));
  EXPECT_EQ(answer.get_future().get(), ipc::Outcome(json("pong")));

  // Losing the desktop doesn't end the host: it reports the change and stays until finish(), still
  // with status 0.
  desktop.stop();
  EXPECT_EQ(nextMessage(host), json({{"type", "status"}, {"app", false}}));
  const auto end = host.finish();
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(end.err, "");
}

// A browser closes the host's input while the desktop is still there: the
// answer goes out, then the host ends by itself with status 0 (no crash at exit).
TEST(ExtensionHost, InputEndingWhileLinkedEndsCleanly) {
  testing::TempFolders folders;
  agent::AgentState state(false);
  shell::DesktopRouter router(state);
  testing::TestDesktop desktop(folders, router);
  desktop.start();
  // A new host each time against the same desktop, so trouble left by an earlier link, or an exit
  // that fails only sometimes, has more than one chance to show.
  for (int run = 0; run < 3; ++run) {
    testing::Child host({"obelin", kOrigin}, folders.childEnvironment());
    EXPECT_EQ(nextMessage(host), json({{"type", "status"}, {"app", true}}));
    host.write(frame({{"id", "e1"}, {"method", "status"}}));
    EXPECT_EQ(nextMessage(host),
              json({{"id", "e1"}, {"result", {{"app", true}, {"version", build::version}}}}));
    const auto end = host.finish();
    EXPECT_EQ(end.status, 0) << "run " << run;
    EXPECT_EQ(end.err, "");
  }
}

}  // namespace
}  // namespace obelin::native_messaging
