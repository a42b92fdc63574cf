#include "url/idna.h"

#include <idn2.h>

#include <memory>

namespace obelin::url::detail {
namespace {

bool isAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

char asciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::optional<std::string> domainToAscii(std::string_view domain) {
  // ASCII domains only get lower-cased, "xn--" labels included: browsers
  // don't check those, and the URL test cases expect the same.
  if (isAscii(domain)) {
    std::string out(domain);
    for (char& c : out) c = asciiLower(c);
    return out;
  }
  // libidn2 reads a C string; a NUL would cut the domain short, and it is
  // forbidden in a host anyway.
  if (domain.find('\0') != std::string_view::npos) return std::nullopt;
  std::string input(domain);
  char* raw = nullptr;
  if (idn2_to_ascii_8z(input.c_str(), &raw, IDN2_NONTRANSITIONAL) != IDN2_OK) return std::nullopt;
  std::unique_ptr<char, decltype(&idn2_free)> result(raw, &idn2_free);
  return std::string(result.get());
}

}  // namespace obelin::url::detail
