#pragma once

// The WebKitGTK window shell: one web context shared by both windows, the
// obelin:// scheme serving the embedded pages, native commands through a
// script message handler with reply, and events through a dispatch function.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <map>
#include <optional>
#include <string>

#include "window_config.h"
#include "window_shell.h"
#include "x11_shortcut.h"

namespace obelin::shell {

class Dispatcher;

class GtkShell final : public WindowShell {
 public:
  struct Hooks {
    Dispatcher* dispatcher = nullptr;
    std::function<void(std::string_view window)> pageLoadStarted;
    // Once, on the main thread, when the vault window has painted its first screen and
    // the other windows exist: the start-up work that screen does not wait for.
    std::function<void()> firstScreenPainted;
  };

  GtkShell() = default;
  ~GtkShell() override;
  GtkShell(const GtkShell&) = delete;
  GtkShell& operator=(const GtkShell&) = delete;

  // Builds the web context and the vault window and starts loading its page; the other
  // windows follow, sharing its web process, once its first screen is painted. The error
  // is the reason.
  std::expected<void, std::string> build(Hooks hooks);

  // Runs the main loop until exit() is called; answers the exit status.
  int run();

  std::expected<void, std::string> emit(std::string_view window, std::string_view event,
                                        const nlohmann::json& payload) override;
  bool unminimize(std::string_view window) override;
  bool show(std::string_view window) override;
  bool hide(std::string_view window) override;
  bool focus(std::string_view window) override;
  bool center(std::string_view window) override;
  bool setVisibleOnAllWorkspaces(std::string_view window) override;
  bool isVisible(std::string_view window) const override;
  bool isFocused(std::string_view window) const override;
  bool openInBrowser(const std::string& address) override;
  std::expected<void, std::string> buildTray(
      std::span<const TrayItem> items, std::function<void(std::string_view)> onChoose) override;
  std::expected<void, std::string> registerShortcut(std::string_view accelerator,
                                                    std::function<void(bool)> onKey) override;
  void runOnMain(std::function<void()> job) override;
  void exit(int status) override;

  struct Window {
    const WindowConfig* config = nullptr;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    GtkShell* shell = nullptr;
    // Set on the main thread once the window and its view exist; read from any thread.
    std::atomic<bool> made{false};
  };

  // Called from the vault window's view when its first screen has been drawn.
  void firstScreenPainted();

 private:
  // The window with this label once it has been made; null before and for unknown labels.
  Window* find(std::string_view label) const;
  std::expected<void, std::string> buildWindow(Window& w, WebKitWebView* related);
  void buildDeferredWindows();

  Hooks hooks_;
  WebKitWebContext* context_ = nullptr;
  WebKitSettings* settings_ = nullptr;
  bool deferredBuilt_ = false;
  std::map<std::string, std::unique_ptr<Window>, std::less<>> windows_;
  std::atomic<bool> built_{false};
  int exitStatus_ = 0;
  std::function<void(std::string_view)> onTray_;
  std::unique_ptr<X11Shortcut> shortcut_;
  GObject* indicator_ = nullptr;
  GtkWidget* trayMenu_ = nullptr;
};

}  // namespace obelin::shell
