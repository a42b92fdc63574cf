#pragma once

// Routes requests from pipe peers by role: agents to the agent's methods,
// browser links to the browser link's answers.

#include "agent_state.h"
#include "bridge.h"
#include "pipe_server.h"

namespace obelin::shell {

class DesktopRouter : public ipc::RequestRouter {
 public:
  explicit DesktopRouter(agent::AgentState& agentState, bridge::Bridge* bridge = nullptr)
      : agentState_(agentState), bridge_(bridge) {}

  rt::Task<ipc::Outcome> route(ipc::PeerInfo peer, std::string method,
                               nlohmann::json params) override;

 private:
  agent::AgentState& agentState_;
  bridge::Bridge* bridge_;
};

}  // namespace obelin::shell
