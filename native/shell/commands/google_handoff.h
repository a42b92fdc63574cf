#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace obelin::shell {

inline constexpr std::string_view kNotASignInLink = "That isn't an Obelin sign-in link";
inline constexpr std::string_view kBrowserDidNotOpen =
    "Couldn't open your browser. Open Obelin in a browser to continue with Google.";

// Accepts only the Google sign-in hand-off page of our own hosts, and answers
// its normalised address.
std::expected<std::string, std::string> checkGoogleHandoff(std::string_view address,
                                                           const std::vector<std::string>& hosts);

// The two accepted hosts: those of the web-site and sync-server build settings.
std::vector<std::string> googleHandoffHosts();

}  // namespace obelin::shell
