#pragma once

// The two ways agent arguments name a website: a sign-in address (http or
// https) and an https origin.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace obelin::agent {

struct SiteTarget {
  std::string url;   // the parsed address written back
  std::string host;  // lower-case, without a leading "www."
};

// The `url` of a sign-in request, already trimmed and not empty.
std::expected<SiteTarget, std::string> parseSignInAddress(std::string_view url);

// "https://host[:port]" when the trimmed text is an https address without
// user name or password; nullopt otherwise.
std::optional<std::string> httpsOrigin(std::string_view text);

// Without ASCII white space at either end.
std::string_view trimAscii(std::string_view text);

}  // namespace obelin::agent
