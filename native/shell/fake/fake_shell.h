/*
 * Stands in for a real window system by keeping window flags in a map and logging emitted events
 * and opened addresses. Calls that name a window go through the map under one mutex, and an
 * unknown name fails as it would with a missing window. Tray and shortcut callbacks are kept in
 * public fields, so the code driving the fake can fire them by hand. Other public fields make
 * chosen calls fail.
 */
#pragma once

// A window shell that records what the application asks of it.

#include <map>
#include <mutex>
#include <vector>

#include "window_shell.h"

namespace obelin::shell {

class FakeShell : public WindowShell {
 public:
  struct Event {
    std::string window;
    std::string name;
    nlohmann::json payload;
  };
  struct WindowState {
    bool visible = false;
    bool minimized = false;
    bool focused = false;
    bool allWorkspaces = false;
  };

  // Starts with two windows: main is visible, and quick is created by the bare lookup with all
  // flags false. An emit to any other name fails until setState adds it.
  FakeShell() {
    windows_["main"].visible = true;
    windows_["quick"];
  }

  std::expected<void, std::string> emit(std::string_view window, std::string_view event,
                                        const nlohmann::json& payload) override {
    std::lock_guard lock(mutex_);
    if (!windows_.contains(std::string(window)))
      return std::unexpected("no window " + std::string(window));
    events_.push_back({std::string(window), std::string(event), payload});
    // The callback gets a reference to the stored event while the mutex is held. Calling events(),
    // state() or show() from it would lock the same non-recursive mutex again and deadlock.
    if (onEmit) onEmit(events_.back());
    return {};
  }

  bool unminimize(std::string_view w) override {
    return change(w, [](auto& s) { s.minimized = false; });
  }
  bool show(std::string_view w) override {
    return change(w, [](auto& s) { s.visible = true; });
  }
  bool hide(std::string_view w) override {
    // Hiding also drops focus, so a hidden window does not keep reporting itself as focused.
    return change(w, [](auto& s) { s.visible = false, s.focused = false; });
  }
  bool focus(std::string_view w) override {
    return change(w, [](auto& s) { s.focused = true; });
  }
  bool center(std::string_view w) override {
    // Changes nothing, but still answers whether the window exists.
    return change(w, [](auto&) {});
  }
  bool setVisibleOnAllWorkspaces(std::string_view w) override {
    return change(w, [](auto& s) { s.allWorkspaces = true; });
  }
  bool isVisible(std::string_view w) const override { return state(w).visible; }
  bool isFocused(std::string_view w) const override { return state(w).focused; }

  bool openInBrowser(const std::string& address) override {
    std::lock_guard lock(mutex_);
    opened_.push_back(address);
    return browserWorks;
  }

  std::expected<void, std::string> buildTray(
      std::span<const TrayItem> items, std::function<void(std::string_view)> onChoose) override {
    // A preset failure returns before anything is stored, so the earlier items and callback stay
    // as they were.
    if (trayFailure) return std::unexpected(*trayFailure);
    trayItems.assign(items.begin(), items.end());
    chooseTrayItem = std::move(onChoose);
    return {};
  }

  std::expected<void, std::string> registerShortcut(std::string_view accelerator,
                                                    std::function<void(bool)> onKey) override {
    if (shortcutFailure) return std::unexpected(*shortcutFailure);
    shortcut = std::string(accelerator);
    pressShortcut = std::move(onKey);
    return {};
  }

  // Runs the job at once on the calling thread, so its effects are there when the call returns. A
  // job must not be posted while holding a lock that it needs itself.
  void runOnMain(std::function<void()> job) override { job(); }
  void exit(int status) override { exitStatus = status; }

  WindowState state(std::string_view w) const {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(std::string(w));
    // An unknown window reads as all flags false, which makes isVisible and isFocused answer false
    // for it.
    return it == windows_.end() ? WindowState{} : it->second;
  }
  void setState(std::string_view w, WindowState s) {
    std::lock_guard lock(mutex_);
    // Unlike change(), this adds the window if the name is new.
    windows_[std::string(w)] = s;
  }
  std::vector<Event> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<std::string> opened() const {
    std::lock_guard lock(mutex_);
    return opened_;
  }

  bool browserWorks = true;
  std::optional<std::string> trayFailure;
  std::optional<std::string> shortcutFailure;
  std::vector<TrayItem> trayItems;
  std::function<void(std::string_view)> chooseTrayItem;
  std::string shortcut;
  std::function<void(bool)> pressShortcut;
  std::optional<int> exitStatus;
  std::function<void(const Event&)> onEmit;  // runs under the fake's lock: keep it short

 private:
  template <class F>
  bool change(std::string_view w, F f) {
    // The lock is held while f runs, so f must touch only the state it is given.
    std::lock_guard lock(mutex_);
    auto it = windows_.find(std::string(w));
    if (it == windows_.end()) return false;
    f(it->second);
    return true;
  }

  mutable std::mutex mutex_;
  std::map<std::string, WindowState> windows_;
  std::vector<Event> events_;
  std::vector<std::string> opened_;
};

}  // namespace obelin::shell
