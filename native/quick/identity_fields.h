#pragma once

#include <algorithm>
#include <array>
#include <string_view>

namespace obelin::quick {

// The only identity fields Quick Access types or copies.
inline constexpr std::array<std::string_view, 13> kIdentityFieldKeys{
    "fullName", "firstName",  "lastName", "email",   "phone",    "address",  "city",
    "state",    "postalCode", "country",  "company", "jobTitle", "birthDate"};

inline bool isIdentityFieldKey(std::string_view key) {
  return std::ranges::find(kIdentityFieldKeys, key) != kIdentityFieldKeys.end();
}

}  // namespace obelin::quick
