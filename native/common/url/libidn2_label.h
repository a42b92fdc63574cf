#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace obelin::url::detail {

// One label through libidn2's UTS #46 processing (non-transitional, no STD3
// rules): its A-label, or nullopt when libidn2 refuses it.
std::optional<std::string> libidn2ToAscii(std::string_view label);

// The label as UTS #46 maps it (case folded, normalised), in UTF-8, read
// back from libidn2's A-label.
std::optional<std::string> libidn2Mapped(std::string_view label);

}  // namespace obelin::url::detail
