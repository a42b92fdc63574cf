#pragma once

namespace obelin::shell {

class App;

// Quick Access entry points for the tray and the global shortcut. Until the
// Quick Access controller lands they open the window with no target application.
void openQuickAccessFromTray(App& app);
void onQuickShortcut(App& app, bool pressed);

}  // namespace obelin::shell
