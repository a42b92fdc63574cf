#pragma once

#include <string_view>

// Entry points of the three roles. Each subsystem provides its own; the app
// only chooses between them. The desktop one is reached through the desktop
// module (desktop_module.h), never linked into the program file.
namespace obelin::native_messaging {
int runExtensionHost(std::string_view origin);
}
namespace obelin::mcp {
void runAgentServer();
}
namespace obelin::shell {
int runDesktop(int argc, char** argv);
}
