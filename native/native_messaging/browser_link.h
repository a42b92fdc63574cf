#pragma once

// The desktop application's side of a browser link (a pipe peer with the role
// "chrome"). Links cannot be verified on this system, so only the status
// exchange exists.

#include <expected>
#include <string>
#include <string_view>

#include "message.h"

namespace obelin::native_messaging {

inline constexpr std::string_view kBrowserLinkUnavailable =
    "Obelin can't verify the browser link on this system yet, so agents can't sign in to "
    "websites here.";

// The answer to a request from a browser link.
ipc::Outcome answerBrowserRequest(std::string_view method);

// Whether the connected browser link may be trusted for a fill: never here.
std::expected<void, std::string> verifyBrowserLink();

}  // namespace obelin::native_messaging
