#include "quick_entry_points.h"

#include "app.h"

namespace obelin::shell {

namespace {

void openQuickAccess(App& app) {
  WindowShell& shell = app.shell();
  shell.center(kQuickWindow);
  shell.show(kQuickWindow);
  shell.focus(kQuickWindow);
  shell.emit(kQuickWindow, "quick:context", {{"app", nullptr}});
}

}  // namespace

void openQuickAccessFromTray(App& app) {
  openQuickAccess(app);
}

void onQuickShortcut(App& app, bool pressed) {
  if (!pressed) return;
  WindowShell& shell = app.shell();
  if (shell.isVisible(kQuickWindow) && shell.isFocused(kQuickWindow)) {
    shell.hide(kQuickWindow);
    return;
  }
  openQuickAccess(app);
}

}  // namespace obelin::shell
