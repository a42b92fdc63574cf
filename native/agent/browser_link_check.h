#pragma once

// Whether a browser link (a pipe peer with the role "chrome") may be trusted
// for an agent's fill. Links cannot be verified on this system.

#include <expected>
#include <string>
#include <string_view>

namespace obelin::agent {

inline constexpr std::string_view kBrowserLinkUnavailable =
    "Obelin can't verify the browser link on this system yet, so agents can't sign in to "
    "websites here.";

// Never trusted here: the error is kBrowserLinkUnavailable.
std::expected<void, std::string> verifyBrowserLink();

}  // namespace obelin::agent
