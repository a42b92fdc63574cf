#pragma once

// What the agent work tells the vault window, and the window moves it asks for.

#include <string>

namespace obelin::agent {

class AgentEvents {
 public:
  virtual ~AgentEvents() = default;
  // "agent:changed": grants, sessions, the setting or the activity changed.
  virtual void changed() = 0;
  // "agent:approval-cancel" {id}: the dialog answers "cancelled".
  virtual void approvalCancel(const std::string& id) = 0;
  // Whether the vault window is visible and not minimised.
  virtual bool vaultWindowShown() = 0;
  // Un-minimise, show and focus the vault window.
  virtual void bringVaultWindowForward() = 0;
  virtual void hideVaultWindow() = 0;
};

// For a state nobody watches.
class SilentEvents final : public AgentEvents {
 public:
  void changed() override {}
  void approvalCancel(const std::string&) override {}
  bool vaultWindowShown() override { return true; }
  void bringVaultWindowForward() override {}
  void hideVaultWindow() override {}
};

}  // namespace obelin::agent
