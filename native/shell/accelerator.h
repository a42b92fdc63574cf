#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace obelin::shell {

// Turns an accelerator such as "CmdOrCtrl+Shift+\" into GTK's form
// ("<Control><Shift>backslash"); nullopt when it does not parse.
std::optional<std::string> toGtkAccelerator(std::string_view accelerator);

}  // namespace obelin::shell
