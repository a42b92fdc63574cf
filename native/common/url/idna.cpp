#include "url/idna.h"

#include <array>
#include <utility>

#include "url/ascii.h"
#include "url/libidn2_label.h"
#include "url/piecewise_label.h"

namespace obelin::url::detail {
namespace {

// "." and the three full stops UTS #46 maps to it.
constexpr std::array<std::string_view, 4> kLabelSeparators{".", "\xE3\x80\x82", "\xEF\xBC\x8E",
                                                           "\xEF\xBD\xA1"};

// The next separator at or after `from`: its position and length.
std::pair<std::size_t, std::size_t> findSeparator(std::string_view domain, std::size_t from) {
  std::pair<std::size_t, std::size_t> best{std::string_view::npos, 0};
  for (auto separator : kLabelSeparators) {
    auto at = domain.find(separator, from);
    if (at < best.first) best = {at, separator.size()};
  }
  return best;
}

std::optional<std::string> labelToAscii(std::string_view label) {
  // libidn2 would hold plain ASCII labels to the hyphen rules, which URLs
  // don't apply; "xn--" labels still go to it to have their Punycode checked.
  if (isAsciiText(label) && asciiLowered(label.substr(0, 4)) != "xn--") {
    return asciiLowered(label);
  }
  if (auto ascii = libidn2ToAscii(label)) return ascii;
  return piecewiseLabelToAscii(label);
}

}  // namespace

std::optional<std::string> domainToAscii(std::string_view domain) {
  // ASCII domains only get lower-cased, "xn--" labels included: browsers
  // don't check those, and the URL test cases expect the same.
  if (isAsciiText(domain)) return asciiLowered(domain);
  // libidn2 reads C strings; a NUL would cut the name short, and it is
  // forbidden in a host anyway.
  if (domain.find('\0') != std::string_view::npos) return std::nullopt;

  // Label by label, because libidn2 refuses names longer than DNS allows
  // and URLs don't limit their length.
  std::string out;
  std::size_t start = 0;
  while (true) {
    auto [at, length] = findSeparator(domain, start);
    auto label = labelToAscii(domain.substr(start, at - start));
    if (!label) return std::nullopt;
    out += *label;
    if (at == std::string_view::npos) return out;
    out += '.';
    start = at + length;
  }
}

}  // namespace obelin::url::detail
