/*
 * Runs a pipe server inside the test process, on folders that belong to one test alone. start()
 * builds a new peer list, context and server, launches the server's task and returns once it
 * listens; stop() ends that task and waits for the connections to drain. The recorded events are
 * shared by all runs of one desktop, while the peer list and the server are replaced at each
 * start. The folders and a router passed in are held by reference and must outlive the desktop.
 */
#include "test_desktop.h"

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

namespace obelin::testing {

namespace fs = std::filesystem;

TempFolders::TempFolders() {
  // The process id separates test programs running at the same time, the counter separates the
  // folders within one program.
  static std::atomic<int> counter{0};
  root_ = fs::temp_directory_path() /
          ("obelin-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
  data_ = root_ / "data";
  runtime_ = root_ / "run";
  fs::create_directories(data_);
  fs::create_directories(runtime_);
  // A runtime directory is meant to be open to its owner only; `replace` drops the group and other
  // bits that the umask let through.
  fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
}

TempFolders::~TempFolders() {
  // The overload with an error code does not throw for file system errors, which would end the
  // program if they escaped a destructor.
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

EnvLookup TempFolders::env() const {
  std::map<std::string, std::string> vars = {{"OBELIN_DATA_DIR", data_.string()},
                                             {"XDG_RUNTIME_DIR", runtime_.string()},
                                             {"USERNAME", "tester"}};
  // The lookup owns a copy of the map and stays usable after this object is gone. Names outside
  // the map read as unset, even if the real environment has them.
  return [vars](const char* name) -> std::optional<std::string> {
    const auto found = vars.find(name);
    if (found == vars.end()) return std::nullopt;
    return found->second;
  };
}

std::vector<std::string> TempFolders::childEnvironment() const {
  return {"OBELIN_DATA_DIR=" + data_.string(), "XDG_RUNTIME_DIR=" + runtime_.string(),
          "USERNAME=tester", "PATH=/usr/bin:/bin"};
}

rt::Task<ipc::Outcome> EchoRouter::route(ipc::PeerInfo, std::string method, nlohmann::json params) {
  if (method == "slow") {
    co_await rt::sleep(std::chrono::milliseconds(params.get<int>()));
  }
  co_return nlohmann::json{{"method", method}, {"params", params}};
}

void RecordingEvents::peersChanged(const nlohmann::json& payload) {
  std::lock_guard lock(mutex_);
  payloads_.push_back(payload);
}

std::vector<nlohmann::json> RecordingEvents::payloads() {
  std::lock_guard lock(mutex_);
  return payloads_;
}

TestDesktop::TestDesktop(const TempFolders& folders, ipc::RequestRouter& router)
    : folders_(folders), router_(router) {}

// router_ can refer to echo_ here because echo_ is declared before it and so is built first.
TestDesktop::TestDesktop(const TempFolders& folders) : folders_(folders), router_(echo_) {}

void TestDesktop::start() {
  peers_ = peerLists_.emplace_back(std::make_unique<ipc::Peers>()).get();
  auto& context = *contexts_.emplace_back(std::make_unique<ipc::PipeServerContext>(
      ipc::PipeServerContext{*peers_, router_, events_, nullptr, folders_.env(), {}}));
  // The callback shares ownership of the promise, which thus outlives this function. A promise can
  // be set only once, so each start makes a new one.
  auto listening = std::make_shared<std::promise<void>>();
  context.onListening = [listening] { listening->set_value(); };
  server_ = servers_.emplace_back(std::make_unique<ipc::PipeServer>(context)).get();
  finished_ = rt::asio::co_spawn(rt::newStrand(), server_->run(), rt::asio::use_future);
  listening->get_future().wait();
}

void TestDesktop::stop() {
  // Makes a second call harmless, such as the destructor's after an explicit stop().
  if (!server_) return;
  server_->stop();
  finished_.wait();
  // Connection tasks end on their own once aborted.
  for (int i = 0; i < 400 && (!peers_->list().empty() || peers_->handshakesInProgress > 0); ++i) {
    // 400 rounds of 5 ms limit the wait to about 2 s, so a stuck connection cannot hang the test.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  server_ = nullptr;
}

std::string TestDesktop::token() const {
  // Read afresh on each call; a missing file gives an empty string.
  std::ifstream in(folders_.dataDir() / "ipc.token");
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace obelin::testing
