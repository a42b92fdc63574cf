#include "website_address.h"

#include <algorithm>

#include "agent_examples.h"
#include "url/url.h"

namespace obelin::agent {

namespace {

constexpr std::size_t kMaxUrlBytes = 2048;

std::string lowerAscii(std::string text) {
  std::ranges::transform(text, text.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  });
  return text;
}

}  // namespace

std::string_view trimAscii(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

std::expected<SiteTarget, std::string> parseSignInAddress(std::string_view url) {
  if (url.size() > kMaxUrlBytes) {
    return std::unexpected("`url` must be a website address like " +
                           std::string(ipc::kExampleSignInUrl));
  }
  std::string input(url);
  if (input.find("://") == std::string::npos) input = "https://" + input;
  const auto parsed = url::parse(input);
  if (!parsed) return std::unexpected("`url` isn't a valid website address");
  if (parsed->scheme() != "https" && parsed->scheme() != "http") {
    return std::unexpected("`url` must start with https:// or http://");
  }
  if (!parsed->username().empty() || !parsed->password().empty()) {
    return std::unexpected("`url` must not contain a username or password");
  }
  std::string host = lowerAscii(parsed->hostname());
  if (!parsed->hasHost() || host.empty()) return std::unexpected("`url` needs a host name");
  if (host.starts_with("www.")) host.erase(0, 4);
  return SiteTarget{parsed->href(), std::move(host)};
}

std::optional<std::string> httpsOrigin(std::string_view text) {
  const auto parsed = url::parse(trimAscii(text));
  if (!parsed || parsed->scheme() != "https" || !parsed->username().empty() ||
      !parsed->password().empty() || !parsed->hasHost() || parsed->hostname().empty()) {
    return std::nullopt;
  }
  return parsed->origin();
}

}  // namespace obelin::agent
