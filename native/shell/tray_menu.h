#pragma once

#include <array>
#include <string_view>

#include "window_shell.h"

namespace obelin::shell {

class App;

inline constexpr std::string_view kQuickAccessShortcut = "CmdOrCtrl+Shift+\\";

inline constexpr std::array<TrayItem, 5> kTrayMenu{{
    {"open", "Open Obelin", ""},
    {"quick", "Quick Access", kQuickAccessShortcut},
    {"lock", "Lock", ""},
    {"", "", ""},
    {"quit", "Quit Obelin", ""},
}};

// Runs the action of the chosen tray item, on the main thread.
void onTrayMenu(App& app, std::string_view id);

}  // namespace obelin::shell
