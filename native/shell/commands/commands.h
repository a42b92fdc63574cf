#pragma once

#include "commands/command_surface.h"

namespace obelin::shell {

// Each area registers its own commands; registerCommands adds them all.
void addAgentCommands(Dispatcher& d);
void addBridgeCommands(Dispatcher& d);
void addGoogleOpenCommand(Dispatcher& d);
void addDeviceKeyCommands(Dispatcher& d);
void addQuickCommands(Dispatcher& d);

void registerCommands(Dispatcher& d);

}  // namespace obelin::shell
