/*
 * Picks a role from the arguments after the program path and returns that role's status, or 0 once
 * the agent server ends.
 */
#include <string_view>
#include <vector>

#include "desktop_loader.h"
#include "role_selection.h"
#include "roles.h"

int main(int argc, char** argv) {
  // With argc 0 both ends equal argv, giving an empty list.
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const obelin::app::RoleChoice choice = obelin::app::selectRole(args);
  switch (choice.role) {
    case obelin::app::Role::ExtensionHost:
      return obelin::native_messaging::runExtensionHost(choice.origin);
    case obelin::app::Role::AgentServer:
      obelin::mcp::runAgentServer();
      return 0;
    case obelin::app::Role::Desktop:
      break;
  }
  return obelin::app::runDesktopModule(argc, argv);
}
