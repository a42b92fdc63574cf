/*
 * Wraps two libidn2 conversions so that the strings the library allocates are freed on every path
 * and a refusal becomes nullopt.
 */
#include "url/libidn2_label.h"

#include <idn2.h>

#include <memory>

namespace obelin::url::detail {
namespace {

using Idn2String = std::unique_ptr<char, decltype(&idn2_free)>;

}  // namespace

std::optional<std::string> libidn2ToAscii(std::string_view label) {
  // The library reads up to a terminating NUL, which a string_view does not promise.
  std::string input(label);
  char* raw = nullptr;
  int rc = idn2_to_ascii_8z(input.c_str(), &raw, IDN2_NONTRANSITIONAL);
  // Takes ownership before the result code is checked, so the error return frees it too.
  Idn2String result(raw, &idn2_free);
  if (rc != IDN2_OK) return std::nullopt;
  return std::string(result.get());
}

std::optional<std::string> libidn2Mapped(std::string_view label) {
  auto ascii = libidn2ToAscii(label);
  if (!ascii) return std::nullopt;
  char* raw = nullptr;
  // Flags 0: only decode the Punycode libidn2 itself just wrote.
  int rc = idn2_to_unicode_8z8z(ascii->c_str(), &raw, 0);
  Idn2String result(raw, &idn2_free);
  if (rc != IDN2_OK) return std::nullopt;
  return std::string(result.get());
}

}  // namespace obelin::url::detail
