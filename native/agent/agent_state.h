#pragma once

// The desktop application's agent state. For now it holds the setting "Let AI
// agents request sign-ins"; grants, sessions and the activity log join it
// with the access work.

#include <filesystem>
#include <mutex>

#include "data_directory.h"
#include "pipe_server.h"

namespace obelin::agent {

inline constexpr std::string_view kAgentSignInsOff =
    "AI agent sign-ins are turned off in Obelin. Ask the user to open Obelin > Settings > AI "
    "agents and turn on \"Let AI agents request sign-ins\".";

// `enabled` from agents.json in `dataDir`; off when the file is missing,
// unreadable, not a JSON object, or the member is not a boolean.
bool readAgentSignInsEnabled(const std::filesystem::path& dataDir);

class AgentState : public ipc::PeerWatcher {
 public:
  explicit AgentState(bool enabled) : enabled_(enabled) {}
  // The setting as saved in the data directory.
  static bool loadEnabled(const EnvLookup& env = processEnvironment());

  bool enabled() const {
    std::lock_guard lock(mutex_);
    return enabled_;
  }

  // Whether the vault window's vault is unlocked, as it last said
  // (`agent_vault_state`); locked until it says otherwise.
  void setVaultUnlocked(bool unlocked) {
    std::lock_guard lock(mutex_);
    vaultUnlocked_ = unlocked;
  }
  bool vaultUnlocked() const {
    std::lock_guard lock(mutex_);
    return vaultUnlocked_;
  }

  // Drops what belonged to agent and browser connections that are gone.
  // Nothing is held per connection yet.
  void peersChanged(const ipc::Peers& peers) override;

 private:
  mutable std::mutex mutex_;
  bool enabled_;
  bool vaultUnlocked_ = false;
};

}  // namespace obelin::agent
