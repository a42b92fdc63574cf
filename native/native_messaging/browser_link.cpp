/*
 * Answers a browser link's status request with the build's version and refuses other methods by
 * name; verifying a link fails with one fixed message.
 */
#include "browser_link.h"

#include "build_config.h"

namespace obelin::native_messaging {

ipc::Outcome answerBrowserRequest(std::string_view method) {
  if (method == "status") return nlohmann::json{{"app", true}, {"version", build::version}};
  return std::unexpected("unknown method " + std::string(method));
}

std::expected<void, std::string> verifyBrowserLink() {
  return std::unexpected(std::string(kBrowserLinkUnavailable));
}

}  // namespace obelin::native_messaging
