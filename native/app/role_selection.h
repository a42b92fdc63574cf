#pragma once

#include <span>
#include <string>
#include <string_view>

namespace obelin::app {

enum class Role { ExtensionHost, AgentServer, Desktop };

struct RoleChoice {
  Role role = Role::Desktop;
  std::string origin;  // the whole matching argument, for the extension host only
};

// Decides the role from the arguments after the program path. Pure: touches
// nothing, so it can run before any window, runtime, file or socket exists.
RoleChoice selectRole(std::span<const std::string_view> args);

}  // namespace obelin::app
