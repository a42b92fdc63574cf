#include "content_policy.h"

#include <array>
#include <string_view>

#include "build_config.h"

namespace obelin::shell {

std::string contentSecurityPolicy() {
  // A user may point the vault at any sync server, so connect-src cannot name
  // only the hosted one: any https origin and the loopback http origins are allowed.
  std::string connect = "connect-src 'self' ipc: http://ipc.localhost";
  for (std::string_view origin : {build::websiteOrigin, build::serverOrigin,
                                  build::breachRangeOrigin, build::breachCatalogueOrigin}) {
    connect += ' ';
    connect += origin;
  }
  connect += " https: http://localhost:* http://127.0.0.1:* http://[::1]:*";

  const std::array<std::string, 8> directives{
      "base-uri 'none'",
      connect,
      "default-src 'self'",
      "frame-ancestors 'none'",
      "img-src 'self' data: blob:",
      "object-src 'none'",
      "script-src 'self'",
      "style-src 'self' 'unsafe-inline'",
  };
  std::string policy;
  for (const auto& d : directives) {
    if (!policy.empty()) policy += "; ";
    policy += d;
  }
  return policy;
}

}  // namespace obelin::shell
