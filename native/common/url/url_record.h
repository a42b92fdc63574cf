#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace obelin::url::detail {

// The URL record as the parser builds it; the host is kept serialised.
struct UrlRecord {
  std::string scheme;
  std::string username;
  std::string password;
  std::optional<std::string> host;
  std::optional<std::uint16_t> port;
  // An opaque path ("mailto:x") is one text; otherwise a list of segments.
  bool opaquePath = false;
  std::string opaque;
  std::vector<std::string> path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

bool isSpecialScheme(std::string_view scheme);
std::optional<std::uint16_t> defaultPort(std::string_view scheme);
std::string serializePath(const UrlRecord& r);
std::string serialize(const UrlRecord& r);

}  // namespace obelin::url::detail
