/*
 * Decides whether an address may be opened as the desktop sign-in link. The allowed hosts come
 * from the build's own origins, and an address has to pass every check on its parsed parts. Each
 * refusal gives the same text, whichever check failed.
 */
#include "commands/google_handoff.h"

#include <algorithm>

#include "build_config.h"
#include "url/url.h"

namespace obelin::shell {

namespace {

bool isHandoffQuery(std::string_view search) {
  // After the three characters of "?h=" exactly 43 remain, so a second parameter or "=" padding is
  // refused.
  if (search.size() != 46 || !search.starts_with("?h=")) return false;  // "?" + 45
  return std::ranges::all_of(search.substr(3), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  });
}

}  // namespace

std::vector<std::string> googleHandoffHosts() {
  std::vector<std::string> hosts;
  for (std::string_view origin : {build::websiteOrigin, build::serverOrigin}) {
    // An origin that does not parse adds no host; with an empty list every address is refused.
    if (auto parsed = url::parse(origin); parsed && parsed->hasHost()) {
      hosts.push_back(parsed->hostname());
    }
  }
  return hosts;
}

std::expected<std::string, std::string> checkGoogleHandoff(std::string_view address,
                                                           const std::vector<std::string>& hosts) {
  const auto refuse = [] { return std::unexpected(std::string(kNotASignInLink)); };
  auto parsed = url::parse(address);
  if (!parsed) return refuse();
  const url::Url& u = *parsed;
  const std::string href = u.href();
  // A serialised address holds a raw "#" only where a fragment starts, even an empty one.
  const bool hasFragment = href.find('#') != std::string::npos;
  if (!u.hasHost() || u.scheme() != "https") return refuse();
  // Host names must match exactly, so a subdomain of an allowed host is refused.
  if (std::ranges::find(hosts, u.hostname()) == hosts.end()) return refuse();
  if (u.portNumber() || !u.username().empty() || !u.password().empty() || hasFragment) {
    return refuse();
  }
  if (u.pathname() != "/v1/auth/google/desktop/begin") return refuse();
  if (!isHandoffQuery(u.search())) return refuse();
  // The serialised form is returned, not the caller's text, so what gets opened is what was
  // checked.
  return href;
}

}  // namespace obelin::shell
