#include "desktop_router.h"

#include "agent_routes.h"
#include "browser_link.h"

namespace obelin::agent {

rt::Task<ipc::Outcome> DesktopRouter::route(ipc::PeerInfo peer, std::string method,
                                            nlohmann::json params) {
  if (peer.role == ipc::Role::Browser) co_return native_messaging::answerBrowserRequest(method);
  co_return co_await handleAgentRequest(agentState_, bridge_, peer, method, params);
}

}  // namespace obelin::agent
