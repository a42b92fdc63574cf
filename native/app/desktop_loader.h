#pragma once

namespace obelin::app {

// Loads the desktop module from beside the program file and runs the desktop
// role. When the module is missing or from another version, says so on stderr
// and returns a non-zero status.
int runDesktopModule(int argc, char** argv);

}  // namespace obelin::app
