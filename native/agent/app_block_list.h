#pragma once

#include <string_view>

namespace obelin::agent {

inline constexpr std::string_view kBlockedAppMessage =
    "Obelin won't type passwords into browsers, terminals, code editors, script hosts or AI "
    "assistants: the agent could read them back from there. For a website, use `url` instead, "
    "and Obelin's browser extension fills the page only if it is that site.";

// Whether an app identifier (executable name) is one agents may never type
// into: browsers, terminals, editors, script hosts, AI assistants, Obelin.
bool isBlockedApp(std::string_view identifier);

}  // namespace obelin::agent
