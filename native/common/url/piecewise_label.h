#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace obelin::url::detail {

// For a label libidn2 refuses only because it holds labels to IDNA2008 and
// DNS where URLs use UTS #46 without hyphen or length checks: emoji and other
// pictographs, leading, trailing or doubled hyphens, more than 63 characters.
// ASCII characters are lower-cased, pictographs kept, and each run of other
// text between them must pass libidn2 on its own; the result is
// Punycode-encoded. Right-to-left text is refused, as the bidi rule can't be
// checked piece by piece.
std::optional<std::string> piecewiseLabelToAscii(std::string_view label);

}  // namespace obelin::url::detail
