#pragma once

#include <expected>
#include <string>

namespace obelin::shell {

class App;

// The setup steps that run once the windows exist, in order. Only a tray
// failure ends start-up; every other failure is written to stderr and skipped.
std::expected<void, std::string> runSetup(App& app);

}  // namespace obelin::shell
