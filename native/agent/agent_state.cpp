#include "agent_state.h"

#include <fstream>
#include <nlohmann/json.hpp>

namespace obelin::agent {

bool readAgentSignInsEnabled(const std::filesystem::path& dataDir) {
  std::ifstream in(dataDir / "agents.json", std::ios::binary);
  if (!in) return false;
  const auto settings = nlohmann::json::parse(in, nullptr, false);
  if (!settings.is_object()) return false;
  const auto enabled = settings.find("enabled");
  return enabled != settings.end() && enabled->is_boolean() && enabled->get<bool>();
}

bool AgentState::loadEnabled(const EnvLookup& env) {
  return readAgentSignInsEnabled(dataDirectory(env));
}

void AgentState::peersChanged(const ipc::Peers&) {}

}  // namespace obelin::agent
