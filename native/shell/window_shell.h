#pragma once

// What the desktop application needs from its window toolkit. The GTK/WebKit
// implementation lives in gtk/, a recording fake for tests in fake/.

#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

namespace obelin::shell {

inline constexpr std::string_view kMainWindow = "main";
inline constexpr std::string_view kQuickWindow = "quick";

struct TrayItem {
  std::string_view id;  // empty: a separator
  std::string_view text;
  std::string_view accelerator;  // shown only; empty: none
};

class WindowShell {
 public:
  virtual ~WindowShell() = default;

  // Delivers an event to one window. Safe from any thread.
  virtual std::expected<void, std::string> emit(std::string_view window, std::string_view event,
                                                const nlohmann::json& payload) = 0;

  // Window operations; false when the window is missing or refused. Main thread only.
  virtual bool unminimize(std::string_view window) = 0;
  virtual bool show(std::string_view window) = 0;
  virtual bool hide(std::string_view window) = 0;
  virtual bool focus(std::string_view window) = 0;
  virtual bool center(std::string_view window) = 0;
  virtual bool setVisibleOnAllWorkspaces(std::string_view window) = 0;
  virtual bool isVisible(std::string_view window) const = 0;
  virtual bool isFocused(std::string_view window) const = 0;

  // Starts the system's URL handler for the address without waiting for it.
  virtual bool openInBrowser(const std::string& address) = 0;

  // Builds the tray icon and its menu; `onChoose` gets the chosen item's id on the main thread.
  virtual std::expected<void, std::string> buildTray(
      std::span<const TrayItem> items, std::function<void(std::string_view)> onChoose) = 0;

  // Registers a system-wide shortcut; `onKey` is told pressed (true) or released.
  virtual std::expected<void, std::string> registerShortcut(std::string_view accelerator,
                                                            std::function<void(bool)> onKey) = 0;

  // Runs a job on the main thread, from any thread.
  virtual void runOnMain(std::function<void()> job) = 0;

  // Ends the application with this status.
  virtual void exit(int status) = 0;
};

// Unminimise, show and focus the vault window; failures are ignored.
void showVaultWindow(WindowShell& shell);

}  // namespace obelin::shell
