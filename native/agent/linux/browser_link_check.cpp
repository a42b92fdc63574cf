#include "browser_link_check.h"

namespace obelin::agent {

std::expected<void, std::string> verifyBrowserLink() {
  return std::unexpected(std::string(kBrowserLinkUnavailable));
}

}  // namespace obelin::agent
