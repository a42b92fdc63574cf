/*
 * Picks the handler from the peer's role on each request. The browser branch passes on only the
 * method name, so the parameters, agent state and bridge stay out of it.
 */
#include "peers/desktop_router.h"

#include "agent_routes.h"
#include "peers/browser_link.h"

namespace obelin::shell {

rt::Task<ipc::Outcome> DesktopRouter::route(ipc::PeerInfo peer, std::string method,
                                            nlohmann::json params) {
  if (peer.role == ipc::Role::Browser) co_return answerBrowserRequest(method);
  co_return co_await agent::handleAgentRequest(agentState_, bridge_, peer, method, params);
}

}  // namespace obelin::shell
