#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace obelin::url::detail {

// Emoji and pictographic symbols: UTS #46 accepts them in domain names, but
// libidn2 holds labels to IDNA2008, which does not.
bool hasPictograph(std::string_view label);

// The A-label of a label with pictographs: they stay as they are, the text
// between them is mapped by libidn2 piece by piece, and the whole label is
// Punycode-encoded. nullopt when a piece is refused.
std::optional<std::string> pictographLabelToAscii(std::string_view label);

}  // namespace obelin::url::detail
