/*
 * Commands enter through call(), and the vault requests they cause come back out through the fake
 * shell's emit hook. The hook records each "bridge:request" and looks up its kind in the table,
 * both under vaultMutex. A found entry is run there and its result goes to the bridge from another
 * thread, while call() blocks on a future for the command's result. So a test fills the table with
 * answer() or fail() before it issues the command that needs it.
 */
#pragma once

// An application over the fake shell, desktop and clipboard, with a vault
// window played by a table of answers per request kind.

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "app.h"
#include "commands/commands.h"
#include "fake/fake_shell.h"
#include "fake_clipboard.h"
#include "fake_desktop.h"
#include "quick_entry_points.h"

namespace obelin::quick::testing_support {

using shell::CommandResult;
using shell::Json;

// A shell whose main loop can be made to drop jobs, as at shutdown.
class ClosingShell : public shell::FakeShell {
 public:
  // Runs the job at once on the calling thread; after closed is set, the job is dropped without
  // being run.
  void runOnMain(std::function<void()> job) override {
    if (!closed) job();
  }
  std::atomic<bool> closed{false};
};

struct VaultAnswer {
  bool ok = true;
  Json data;
  std::string error;
};

struct QuickFixture : ::testing::Test {
  ClosingShell shell;
  shell::App app{shell, false};
  std::shared_ptr<typing::FakeDesktop> desktop = std::make_shared<typing::FakeDesktop>();
  std::shared_ptr<clipboard::FakeClipboard> clipboard =
      std::make_shared<clipboard::FakeClipboard>();
  std::mutex vaultMutex;
  std::map<std::string, std::function<VaultAnswer(const Json&)>> vault;
  std::vector<Json> requests;

  // The initialiser uses desktop, so this member must stay declared below it.
  typing::WindowHandle notes = desktop->addWindow(4242, "Notes", "Shopping list");

  QuickFixture() {
    shell::registerCommands(app.dispatcher());
    app.quick().useServices(desktop, clipboard);
    shell.onEmit = [this](const shell::FakeShell::Event& e) {
      if (e.name != "bridge:request") return;
      std::lock_guard lock(vaultMutex);
      requests.push_back(e.payload);
      const std::string id = e.payload["id"];
      auto it = vault.find(e.payload["kind"]);
      if (it == vault.end()) return;  // no answer: the request times out
      // The handler runs with vaultMutex held, so one that a test puts in the table itself must
      // not call answer(), fail() or sent(): the mutex is not recursive.
      VaultAnswer answer = it->second(e.payload["payload"]);
      std::thread([this, id, answer] {
        app.bridge().reply(id, answer.ok, answer.data,
                           answer.ok ? std::nullopt : std::optional<std::string>(answer.error));
      }).detach();
    };
    app.bridge().markReady();
  }

  void answer(const std::string& kind, Json data) {
    std::lock_guard lock(vaultMutex);
    vault[kind] = [data](const Json&) { return VaultAnswer{true, data, {}}; };
  }
  void fail(const std::string& kind, std::string error) {
    std::lock_guard lock(vaultMutex);
    vault[kind] = [error](const Json&) { return VaultAnswer{false, nullptr, error}; };
  }
  std::vector<Json> sent(const std::string& kind) {
    std::lock_guard lock(vaultMutex);
    std::vector<Json> out;
    for (const Json& r : requests)
      if (r["kind"] == kind) out.push_back(r["payload"]);
    return out;
  }

  // Quick Access opened with the shortcut while `window` is in front.
  void openOver(typing::WindowHandle window) {
    desktop->setFront(window);
    shell::onQuickShortcut(app, true);
  }

  CommandResult call(std::string_view name, std::string_view window,
                     const Json& args = Json::object()) {
    // Shared with the callback, so an answer that comes after the 15 second wait has given up
    // still finds a live promise to set.
    auto promise = std::make_shared<std::promise<CommandResult>>();
    auto result = promise->get_future();
    app.dispatcher().dispatch(name, window, args,
                              [promise](CommandResult r) { promise->set_value(std::move(r)); });
    if (result.wait_for(std::chrono::seconds(15)) != std::future_status::ready)
      return std::unexpected(std::string("test: no answer"));
    return result.get();
  }
  CommandResult quick(std::string_view name, const Json& args = Json::object()) {
    return call(name, "quick", args);
  }
};

}  // namespace obelin::quick::testing_support
