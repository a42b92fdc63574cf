#pragma once

#include <string>
#include <string_view>

namespace obelin::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

// Decodes the code point at `pos` and advances it; invalid or truncated
// sequences (overlongs, surrogates, values past U+10FFFF) give U+FFFD and
// advance one byte.
char32_t next(std::string_view text, std::size_t& pos);

void append(std::string& out, char32_t cp);

}  // namespace obelin::utf8
