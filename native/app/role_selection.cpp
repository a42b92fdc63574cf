#include "role_selection.h"

namespace obelin::app {

namespace {
constexpr std::string_view kExtensionPrefix = "chrome-extension://";
constexpr std::string_view kMcpFlag = "--mcp";
}  // namespace

RoleChoice selectRole(std::span<const std::string_view> args) {
  // The extension test finishes over every argument before "--mcp" is looked
  // at, so an origin wins whatever the order.
  for (std::string_view arg : args) {
    if (arg.starts_with(kExtensionPrefix)) return {Role::ExtensionHost, std::string(arg)};
  }
  for (std::string_view arg : args) {
    if (arg == kMcpFlag) return {Role::AgentServer, {}};
  }
  return {Role::Desktop, {}};
}

}  // namespace obelin::app
