#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace obelin {

// Cleans a display text from outside: drops zero-width and bidirectional
// controls, folds white space and controls into single spaces (or kept line
// breaks), trims, and cuts to maxChars code points with an ellipsis.
// Input is UTF-8; invalid sequences become U+FFFD.
std::string cleanText(std::string_view text, std::size_t maxChars, bool keepLineBreaks);

}  // namespace obelin
