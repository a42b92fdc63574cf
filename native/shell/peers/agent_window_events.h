#pragma once

// The agent work's events to the vault window, and the window moves an
// approval dialog needs, through the shell.

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>

#include "agent_events.h"
#include "window_shell.h"

namespace obelin::shell {

class AgentWindowEvents final : public agent::AgentEvents {
 public:
  explicit AgentWindowEvents(WindowShell& shell) : shell_(shell) {}

  void changed() override { emit("agent:changed", nullptr); }
  void approvalCancel(const std::string& id) override {
    emit("agent:approval-cancel", nlohmann::json{{"id", id}});
  }
  bool vaultWindowShown() override {
    // Window facts are read on the main thread; a gone main loop reads as hidden.
    auto shown = std::make_shared<std::promise<bool>>();
    auto answer = shown->get_future();
    shell_.runOnMain([this, shown] { shown->set_value(shell_.isVisible(kMainWindow)); });
    if (answer.wait_for(std::chrono::seconds(2)) != std::future_status::ready) return false;
    return answer.get();
  }
  void bringVaultWindowForward() override {
    shell_.runOnMain([this] { showVaultWindow(shell_); });
  }
  void hideVaultWindow() override {
    shell_.runOnMain([this] { shell_.hide(kMainWindow); });
  }

 private:
  void emit(std::string_view event, const nlohmann::json& payload) {
    if (auto sent = shell_.emit(kMainWindow, event, payload); !sent) {
      std::fprintf(stderr, "obelin: %.*s not delivered: %s\n", static_cast<int>(event.size()),
                   event.data(), sent.error().c_str());
    }
  }

  WindowShell& shell_;
};

}  // namespace obelin::shell
