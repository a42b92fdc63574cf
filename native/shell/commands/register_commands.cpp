/*
 * Fills the dispatcher by calling the add function of each command group.
 */
#include "commands/commands.h"

namespace obelin::shell {

void registerCommands(Dispatcher& d) {
  addAgentCommands(d);
  addBridgeCommands(d);
  addGoogleOpenCommand(d);
  addDeviceKeyCommands(d);
  addQuickCommands(d);
}

}  // namespace obelin::shell
