#pragma once

// Example values that agents are shown, both in the tools' descriptions and
// in the desktop's answers to calls whose arguments fail their checks.

#include <string_view>

namespace obelin::ipc {

inline constexpr std::string_view kExampleSignInUrl = "https://example.com/login";
inline constexpr std::string_view kExampleBundleId = "com.example.app";

}  // namespace obelin::ipc
