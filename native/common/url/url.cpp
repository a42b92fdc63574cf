#include "url/url.h"

#include <array>
#include <utility>

#include "url/url_parser.h"
#include "utf8.h"

namespace obelin::url {
namespace detail {
namespace {

struct SpecialScheme {
  std::string_view name;
  std::optional<std::uint16_t> port;
};

constexpr std::array<SpecialScheme, 6> kSpecialSchemes{{
    {"ftp", 21},
    {"file", std::nullopt},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

const SpecialScheme* findSpecial(std::string_view scheme) {
  for (const auto& s : kSpecialSchemes) {
    if (s.name == scheme) return &s;
  }
  return nullptr;
}

}  // namespace

bool isSpecialScheme(std::string_view scheme) {
  return findSpecial(scheme) != nullptr;
}

std::optional<std::uint16_t> defaultPort(std::string_view scheme) {
  const auto* s = findSpecial(scheme);
  return s ? s->port : std::nullopt;
}

std::string serializePath(const UrlRecord& r) {
  if (r.opaquePath) return r.opaque;
  std::string out;
  for (const auto& segment : r.path) {
    out += '/';
    out += segment;
  }
  return out;
}

std::string serialize(const UrlRecord& r) {
  std::string out = r.scheme + ":";
  if (r.host) {
    out += "//";
    if (!r.username.empty() || !r.password.empty()) {
      out += r.username;
      if (!r.password.empty()) out += ":" + r.password;
      out += '@';
    }
    out += *r.host;
    if (r.port) out += ":" + std::to_string(*r.port);
  } else if (!r.opaquePath && r.path.size() > 1 && r.path.front().empty()) {
    // Keeps "//" at the start of the path from reading as an authority.
    out += "/.";
  }
  out += serializePath(r);
  if (r.query) out += "?" + *r.query;
  if (r.fragment) out += "#" + *r.fragment;
  return out;
}

}  // namespace detail

namespace {

// Invalid UTF-8 becomes U+FFFD, as a browser's string conversion would do.
std::string toScalarValues(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t pos = 0; pos < input.size();) {
    utf8::append(out, utf8::next(input, pos));
  }
  return out;
}

}  // namespace

std::expected<Url, std::string> parse(std::string_view input, const Url* base) {
  auto record = detail::parseRecord(toScalarValues(input), base ? &base->r_ : nullptr);
  if (!record) return std::unexpected(std::string(kInvalidUrl));
  return Url(std::move(*record));
}

std::string Url::href() const {
  return detail::serialize(r_);
}

std::string Url::origin() const {
  if (r_.scheme == "blob") {
    // A blob URL takes the origin of the web URL inside it.
    auto inner = parse(detail::serializePath(r_));
    if (inner && (inner->scheme() == "http" || inner->scheme() == "https")) {
      return inner->origin();
    }
    return "null";
  }
  if (!isSpecial() || r_.scheme == "file") return "null";
  std::string out = r_.scheme + "://" + r_.host.value_or("");
  if (r_.port) out += ":" + std::to_string(*r_.port);
  return out;
}

std::string Url::protocol() const {
  return r_.scheme + ":";
}

std::string Url::host() const {
  if (!r_.host) return "";
  if (!r_.port) return *r_.host;
  return *r_.host + ":" + std::to_string(*r_.port);
}

std::string Url::hostname() const {
  return r_.host.value_or("");
}

std::string Url::port() const {
  return r_.port ? std::to_string(*r_.port) : "";
}

std::string Url::pathname() const {
  return detail::serializePath(r_);
}

std::string Url::search() const {
  return r_.query && !r_.query->empty() ? "?" + *r_.query : "";
}

std::string Url::hash() const {
  return r_.fragment && !r_.fragment->empty() ? "#" + *r_.fragment : "";
}

bool Url::isSpecial() const {
  return detail::isSpecialScheme(r_.scheme);
}

}  // namespace obelin::url
