#pragma once

#include <string_view>

// Entry points of the three roles. Each subsystem provides its own; the app
// only chooses between them.
namespace obelin::native_messaging {
int runExtensionHost(std::string_view origin);
}
namespace obelin::agent {
void runAgentServer();
}
namespace obelin::shell {
int runDesktop(int argc, char** argv);
}
