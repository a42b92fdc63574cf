#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "url/url_record.h"

namespace obelin::url {

// A parsed URL following the WHATWG URL standard. The getters return the same
// texts as the standard's URL object (href, origin, protocol, ...).
class Url {
 public:
  std::string href() const;
  std::string origin() const;
  std::string protocol() const;
  const std::string& username() const { return r_.username; }
  const std::string& password() const { return r_.password; }
  std::string host() const;
  std::string hostname() const;
  std::string port() const;
  std::string pathname() const;
  std::string search() const;
  std::string hash() const;

  // The scheme without its colon, lower-case ("https").
  const std::string& scheme() const { return r_.scheme; }
  bool isSpecial() const;
  // The explicit port; absent when none was given or it was the scheme's default.
  std::optional<std::uint16_t> portNumber() const { return r_.port; }
  bool hasHost() const { return r_.host.has_value(); }

  friend std::expected<Url, std::string> parse(std::string_view input, const Url* base);

 private:
  explicit Url(detail::UrlRecord r) : r_(std::move(r)) {}

  detail::UrlRecord r_;
};

inline constexpr std::string_view kInvalidUrl = "invalid URL";

// Parses `input`, resolved against `base` when it is relative. Any failure
// gives "invalid URL".
std::expected<Url, std::string> parse(std::string_view input, const Url* base = nullptr);

}  // namespace obelin::url
