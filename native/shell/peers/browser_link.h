#pragma once

// The desktop application's answers to a browser link (a pipe peer with the
// role "chrome"). Links cannot be verified on this system, so only the status
// exchange exists.

#include <string_view>

#include "message.h"

namespace obelin::shell {

// The answer to a request from a browser link.
ipc::Outcome answerBrowserRequest(std::string_view method);

}  // namespace obelin::shell
