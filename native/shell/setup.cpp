#include "setup.h"

#include <cstdio>

#include "app.h"
#include "browser_registration.h"
#include "quick_entry_points.h"
#include "tray_menu.h"

namespace obelin::shell {

std::expected<void, std::string> runSetup(App& app) {
  WindowShell& shell = app.shell();

  // 1. Tray icon and menu.
  if (auto tray = shell.buildTray(kTrayMenu, [&app](std::string_view id) { onTrayMenu(app, id); });
      !tray) {
    return std::unexpected("couldn't build the tray menu: " + tray.error());
  }

  // 2. Quick Access state comes with the Quick Access controller.

  // 3. Quick Access follows the user across workspaces.
  shell.setVisibleOnAllWorkspaces(kQuickWindow);

  // 4. Global shortcut.
  if (auto shortcut = shell.registerShortcut(
          kQuickAccessShortcut, [&app](bool pressed) { onQuickShortcut(app, pressed); });
      !shortcut) {
    std::fprintf(stderr, "obelin: couldn't register the Quick Access shortcut %s: %s\n",
                 std::string(kQuickAccessShortcut).c_str(), shortcut.error().c_str());
  }

  // 5. Pipe server for the companion processes.
  app.startPipeServer();

  // 6. Browser registration.
  if (auto registered = native_messaging::registerWithBrowsers(); !registered) {
    std::fprintf(stderr, "obelin: couldn't register with the browsers: %s\n",
                 registered.error().c_str());
  }
  return {};
}

}  // namespace obelin::shell
