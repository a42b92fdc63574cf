/*
 * Opens the Quick Access window over a target application, from the shortcut or the tray, and
 * later hands the focus back. The target is captured before the window is shown, then kept in the
 * shared state, where restoreTarget finds it.
 */
#include <unistd.h>

#include "quick_access.h"

namespace obelin::quick {

namespace {

using shell::kQuickWindow;

constexpr std::size_t kTrayWalkLimit = 1024;

}  // namespace

void openQuickAccess(QuickContext ctx, std::optional<TargetApp> target) {
  // Built first, because the next line moves the target away.
  const Json app = typing::appObject(target);
  ctx.state.setTarget(std::move(target));
  ctx.shell.center(kQuickWindow);
  ctx.shell.show(kQuickWindow);
  ctx.shell.focus(kQuickWindow);
  ctx.shell.emit(kQuickWindow, "quick:context", {{"app", app}});
}

void onQuickShortcut(QuickContext ctx, bool pressed) {
  if (!pressed) return;
  // Only a window that is both visible and focused is closed; a visible one without the focus is
  // opened again for the application now in front.
  if (ctx.shell.isVisible(kQuickWindow) && ctx.shell.isFocused(kQuickWindow)) {
    ctx.shell.hide(kQuickWindow);
    restoreTarget(ctx);
    return;
  }
  typing::Desktop& desktop = ctx.state.desktop();
  openQuickAccess(ctx, typing::captureTargetApp(desktop, desktop.foregroundWindow()));
}

void openQuickAccessFromTray(QuickContext ctx) {
  typing::Desktop& desktop = ctx.state.desktop();
  auto target = typing::captureTargetApp(desktop, desktop.foregroundWindow());
  // With no target in front, take the topmost application window of another process that can be
  // captured.
  if (!target) {
    const auto self = static_cast<std::uint32_t>(::getpid());
    for (typing::WindowHandle window : desktop.windowsTopFirst(kTrayWalkLimit)) {
      if (!typing::isAppWindow(desktop, window) || desktop.describe(window).pid == self) continue;
      target = typing::captureTargetApp(desktop, window);
      if (target) break;
    }
  }
  openQuickAccess(ctx, std::move(target));
}

void restoreTarget(QuickContext ctx) {
  auto target = ctx.state.target();
  if (!target) return;
  typing::Desktop& desktop = ctx.state.desktop();
  ctx.shell.runOnMain([&desktop, target = std::move(*target)] {
    (void)typing::switchBackToTarget(desktop, target);
  });
}

}  // namespace obelin::quick
