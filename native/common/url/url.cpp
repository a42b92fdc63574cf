/*
 * Builds Url objects and derives the text of their parts from the parsed record. parse() first
 * repairs the UTF-8, because parseRecord needs valid input, and passes on the base's record if
 * there is a base. The getters only read the record, so nothing has to be called in a certain
 * order.
 */
#include "url/url.h"

#include <utility>

#include "url/url_parser.h"
#include "utf8.h"

namespace obelin::url {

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
  // The parser drops a scheme's default port, so a port found here differs from it.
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
  // An empty query gives "" here, although href() still shows its "?".
  return r_.query && !r_.query->empty() ? "?" + *r_.query : "";
}

std::string Url::hash() const {
  return r_.fragment && !r_.fragment->empty() ? "#" + *r_.fragment : "";
}

bool Url::isSpecial() const {
  return detail::isSpecialScheme(r_.scheme);
}

}  // namespace obelin::url
