#include "agent_platform.h"
#include "browser_link_check.h"
#include "connection.h"

namespace obelin::agent {

std::expected<std::uint64_t, std::string> SystemPlatform::verifyBrowserLink() {
  return std::unexpected(std::string(kBrowserLinkUnavailable));
}

std::expected<std::string, std::string> SystemPlatform::verifyAppDeveloper(const AppTarget&) {
  return std::unexpected(std::string(kAppDeveloperUnavailable));
}

rt::Task<ipc::Outcome> SystemPlatform::askBrowser(std::uint64_t link, std::string method,
                                                  nlohmann::json params,
                                                  std::chrono::steady_clock::duration limit) {
  std::shared_ptr<ipc::Connection> connection;
  if (peers_) {
    for (const ipc::PeerRecord& peer : peers_->list()) {
      if (peer.number == link && peer.role == ipc::Role::Browser) connection = peer.connection;
    }
  }
  if (!connection) co_return std::unexpected(std::string("disconnected"));
  co_return co_await connection->callPeer(method, std::move(params), limit);
}

}  // namespace obelin::agent
