#pragma once

#include <string>
#include <string_view>

namespace obelin::url::detail {

// The percent-encode sets of the URL standard, each a superset of the one before,
// except that the two query sets branch off the fragment set's base.
enum class EncodeSet { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo };

bool inEncodeSet(unsigned char c, EncodeSet set);

// Appends `bytes` (UTF-8) to `out`, writing every byte in `set` as %XX.
void percentEncodeAppend(std::string& out, std::string_view bytes, EncodeSet set);

// Decodes %XX sequences; a "%" not followed by two hex digits stays as it is.
std::string percentDecode(std::string_view input);

}  // namespace obelin::url::detail
