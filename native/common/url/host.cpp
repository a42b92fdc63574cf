/*
 * Turns the host of a URL into its serialised form by one of three routes. Bracketed text goes to
 * the IPv6 parser, an opaque host is checked and percent-encoded, and everything else becomes an
 * ASCII domain that may still turn out to be an IPv4 address. A step that refuses its input makes
 * the whole host invalid.
 */
#include "url/host.h"

#include "url/idna.h"
#include "url/ip_address.h"
#include "url/percent_encoding.h"

namespace obelin::url::detail {
namespace {

bool isForbiddenHostCodePoint(char c) {
  switch (c) {
    case '\0':
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

bool isForbiddenDomainCodePoint(char c) {
  auto u = static_cast<unsigned char>(c);
  return isForbiddenHostCodePoint(c) || u <= 0x1F || c == '%' || u == 0x7F;
}

// A '%' passes both the check and the encoder, so existing escapes stay as they are.
std::optional<std::string> parseOpaqueHost(std::string_view input) {
  for (char c : input) {
    if (isForbiddenHostCodePoint(c)) return std::nullopt;
  }
  std::string out;
  percentEncodeAppend(out, input, EncodeSet::C0Control);
  return out;
}

}  // namespace

std::optional<std::string> parseHost(std::string_view input, bool isOpaque) {
  if (input.starts_with('[')) {
    if (!input.ends_with(']')) return std::nullopt;
    auto address = parseIpv6(input.substr(1, input.size() - 2));
    if (!address) return std::nullopt;
    return "[" + serializeIpv6(*address) + "]";
  }
  if (isOpaque) return parseOpaqueHost(input);

  // Decoding comes first so that the checks below see the real characters: "a%2Fb" becomes "a/b"
  // and is refused.
  auto ascii = domainToAscii(percentDecode(input));
  if (!ascii || ascii->empty()) return std::nullopt;
  for (char c : *ascii) {
    if (isForbiddenDomainCodePoint(c)) return std::nullopt;
  }
  if (endsInNumber(*ascii)) {
    auto address = parseIpv4(*ascii);
    if (!address) return std::nullopt;
    return serializeIpv4(*address);
  }
  return ascii;
}

}  // namespace obelin::url::detail
