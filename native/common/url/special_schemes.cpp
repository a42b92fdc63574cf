/*
 * Answers from one small table whether a scheme is special and which port it implies; names are
 * compared exactly, so the scheme must already be lower-case.
 */
#include <array>

#include "url/url_record.h"

namespace obelin::url::detail {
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
  // Absent both for an unknown scheme and for "file", which is special but has no port.
  return s ? s->port : std::nullopt;
}

}  // namespace obelin::url::detail
