/*
 * Replaces the system, the vault window, the event listener, the data directory and the clock, so
 * agent code can run inside one test process. Tests set public members to script an answer, make
 * the call, then read what was recorded. A vault request leaves through the bridge inside
 * FakeVault and lands in emitRequest, which runs the handler for its kind and replies to that same
 * bridge before returning.
 */
#pragma once

// Fakes for the agent work: a platform on which every check passes (or is
// made to fail), a vault window answering bridge requests by kind, and a
// recorder of the events the vault window would get.

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "agent_call.h"
#include "agent_platform.h"
#include "agent_state.h"
#include "fake/fake_desktop.h"

namespace obelin::agent::testing {

using nlohmann::json;

class FakePlatform : public AgentPlatform {
 public:
  std::expected<std::uint64_t, std::string> verifyBrowserLink() override {
    std::lock_guard lock(mutex);
    if (!linkVerified) return std::unexpected(std::string("link not verified"));
    return browserLink;
  }
  std::expected<std::string, std::string> verifyAppDeveloper(const AppTarget&) override {
    std::lock_guard lock(mutex);
    if (!team) return std::unexpected(std::string("developer not verified"));
    return *team;
  }
  bool offersBrowserLinks() const override { return true; }
  bool offersAppDevelopers() const override { return true; }
  Presence confirmPresence(const std::string& reason) override {
    std::lock_guard lock(mutex);
    presenceReasons.push_back(reason);
    return presence;
  }
  std::optional<std::uint32_t> verifiedFrontApp(const AppTarget&, const std::string&) override {
    return frontApp;
  }
  quick::typing::Desktop* desktop() override { return &fakeDesktop; }
  // The inner block releases the mutex before the coroutine finishes. The answer is the same for
  // every method and the time limit is ignored, so a slow browser can't be played here.
  rt::Task<ipc::Outcome> askBrowser(std::uint64_t link, std::string method, json params,
                                    std::chrono::steady_clock::duration) override {
    {
      std::lock_guard lock(mutex);
      browserCalls.push_back({{"link", link}, {"method", method}, {"params", params}});
    }
    co_return browserAnswer;
  }

  std::mutex mutex;
  bool linkVerified = true;
  std::uint64_t browserLink = 7;
  std::optional<std::string> team = "TEAM123456";
  Presence presence = Presence::Confirmed;
  std::vector<std::string> presenceReasons;
  // Starts empty, unlike the other checks: callers see no verified front app until a test sets
  // this.
  std::optional<std::uint32_t> frontApp;
  quick::typing::FakeDesktop fakeDesktop;
  // The inner list of two plain strings becomes a JSON array, not a key with its value.
  ipc::Outcome browserAnswer = json{{"host", "example.com"}, {"filled", {"email", "password"}}};
  std::vector<json> browserCalls;
};

class RecordingEvents : public AgentEvents {
 public:
  void changed() override {
    std::lock_guard lock(mutex);
    ++changes;
  }
  void approvalCancel(const std::string& id) override {
    std::lock_guard lock(mutex);
    cancelled.push_back(id);
  }
  bool vaultWindowShown() override { return shown; }
  void bringVaultWindowForward() override { ++forwards; }
  void hideVaultWindow() override { ++hides; }

  std::mutex mutex;
  int changes = 0;
  std::vector<std::string> cancelled;
  // Bringing the window forward or hiding it only counts the call and leaves this alone, so a test
  // that needs the window shown sets it itself.
  bool shown = false;
  int forwards = 0;
  int hides = 0;
};

// Plays the vault window: each kind answers through its handler, at once;
// a kind without one is never answered.
class FakeVault : public bridge::RequestEmitter {
 public:
  using Handler = std::function<bridge::BridgeResult(const json& payload)>;

  FakeVault() : bridge(*this, std::chrono::milliseconds(200)) { bridge.markReady(); }

  std::expected<void, std::string> emitRequest(const json& envelope) override {
    const std::string kind = envelope["kind"];
    // Copied out so that the handler runs unlocked; one that calls sent() would otherwise block on
    // a mutex its own thread holds.
    Handler handler;
    {
      std::lock_guard lock(mutex);
      // Stored before the lookup, so sent() also returns requests that had no handler.
      requests.push_back(envelope);
      if (auto found = handlers.find(kind); found != handlers.end()) handler = found->second;
    }
    if (!handler) return std::unexpected(std::string("unknown request ") + kind);
    bridge::BridgeResult result = handler(envelope["payload"]);
    const std::string id = envelope["id"];
    if (result)
      bridge.reply(id, true, *result, std::nullopt);
    else
      bridge.reply(id, false, nullptr, result.error());
    return {};
  }

  std::vector<json> sent(const std::string& kind) {
    std::lock_guard lock(mutex);
    std::vector<json> payloads;
    for (const json& request : requests)
      if (request["kind"] == kind) payloads.push_back(request["payload"]);
    return payloads;
  }

  std::mutex mutex;
  std::map<std::string, Handler> handlers;
  std::vector<json> requests;
  // Declared last, so it is built after and destroyed before the handlers and requests that
  // emitRequest uses.
  bridge::Bridge bridge;
};

// A fresh data directory, removed afterwards.
struct TempDir {
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "obelin-agent-XXXXXX").string();
    path = ::mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  EnvLookup env() const {
    // The path is captured by value, so the lookup doesn't depend on this object. Other names read
    // as unset, which keeps the real environment out.
    return [dir = path.string()](const char* name) -> std::optional<std::string> {
      if (std::string_view(name) == "OBELIN_DATA_DIR") return dir;
      return std::nullopt;
    };
  }
  std::filesystem::path path;
};

// Moveable time for expiry.
struct ManualClock {
  std::chrono::steady_clock::time_point steady = std::chrono::steady_clock::now();
  std::int64_t wallMs = 1'700'000'000'000;
  std::mutex mutex;

  // Both functions point back to this object, which must outlive whatever holds the returned
  // clock.
  AgentClock clock() {
    return {[this] {
              std::lock_guard lock(mutex);
              return steady;
            },
            [this] {
              std::lock_guard lock(mutex);
              // Each reading moves wall time on by 1 ms: the first two give 1700000000000 and
              // 1700000000001, so entries stamped in a row differ. Steady time moves only through
              // advance.
              return wallMs++;
            }};
  }
  void advance(std::chrono::seconds by) {
    std::lock_guard lock(mutex);
    steady += by;
    wallMs += by.count() * 1000;
  }
};

}  // namespace obelin::agent::testing
