#pragma once

namespace obelin::shell {

class App;

// Quick Access entry points for the tray and the global shortcut; the
// controller behind them is native/quick.
void openQuickAccessFromTray(App& app);
void onQuickShortcut(App& app, bool pressed);

}  // namespace obelin::shell
