/*
 * Keeps windows, focus, modifiers and typed steps in plain members behind one mutex, so code
 * written against Desktop can run without a display. Set-up calls such as addWindow and setFront
 * change that state and the overrides answer from it. The three typing calls all go through
 * record, whose log typed() hands back as a copy. The public flags choose which failure later
 * calls show.
 */
#pragma once

// A desktop in memory: windows with facts, a front window, held modifiers and
// a record of what was typed.

#include <unistd.h>

#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <utility>

#include "typing.h"

namespace obelin::quick::typing {

class FakeDesktop : public Desktop {
 public:
  WindowHandle foregroundWindow() override {
    std::lock_guard lock(mutex_);
    const WindowHandle front = front_;
    // After activate has set thief_, the first call still reports the activated window and the
    // second reports the one that was in front before. switchBackToTarget therefore succeeds and
    // the next isTargetInFront sees the loss.
    if (thief_ != 0) front_ = std::exchange(thief_, 0);  // seen once, then taken away
    return front;
  }
  std::vector<WindowHandle> windowsTopFirst(std::size_t limit) override {
    std::lock_guard lock(mutex_);
    std::vector<WindowHandle> top(order_.begin(), order_.end());
    if (top.size() > limit) top.resize(limit);
    return top;
  }
  WindowFacts describe(WindowHandle window) override {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(window);
    // An unknown handle gets default facts with exists false, the same answer as for a closed
    // window.
    return it == windows_.end() ? WindowFacts{} : it->second;
  }
  bool activate(WindowHandle window) override {
    std::lock_guard lock(mutex_);
    auto it = windows_.find(window);
    if (it == windows_.end() || refuseActivation) return false;
    it->second.minimized = false;
    if (loseFocusAfterSwitch) thief_ = front_;
    front_ = window;
    return true;
  }
  bool modifiersHeld() override {
    std::lock_guard lock(mutex_);
    return modifiersDown_;
  }
  bool canType(char32_t ch) override { return !untypeable.contains(ch); }
  bool typeText(std::string_view utf8) override { return record("text:" + std::string(utf8)); }
  bool pressTab() override { return record("tab"); }
  bool pressReturn() override { return record("enter"); }
  std::optional<std::uint32_t> selectionOwnerPid() override {
    std::lock_guard lock(mutex_);
    return selectionOwner;
  }

  // Test set-up.
  WindowHandle addWindow(std::uint32_t pid, std::string className, std::string title) {
    std::lock_guard lock(mutex_);
    // Handles start at 100, so none is 0, which means "no window".
    const WindowHandle handle = next_++;
    WindowFacts& facts = windows_[handle];
    facts.exists = facts.visible = true;
    facts.pid = pid;
    facts.programPath = "/usr/bin/" + className;
    facts.className = className;
    facts.title = std::move(title);
    // The newest window goes on top: adding 100, then 101, gives {101, 100}. activate and setFront
    // leave this order alone.
    order_.insert(order_.begin(), handle);
    return handle;
  }
  void setFacts(WindowHandle w, const std::function<void(WindowFacts&)>& change) {
    std::lock_guard lock(mutex_);
    // Runs with the lock held, so the callback must not call back into this object.
    change(windows_[w]);
  }
  void setFront(WindowHandle w) {
    std::lock_guard lock(mutex_);
    front_ = w;
  }
  void setModifiersHeld(bool down) {
    std::lock_guard lock(mutex_);
    modifiersDown_ = down;
  }
  std::vector<std::string> typed() {
    std::lock_guard lock(mutex_);
    return typed_;
  }

  static std::uint32_t ownPid() { return static_cast<std::uint32_t>(::getpid()); }

  bool refuseActivation = false;
  bool loseFocusAfterSwitch = false;  // the window comes to the front and loses it at once
  bool throwOnType = false;           // the typing job ends abnormally
  bool injectionFails = false;
  std::set<char32_t> untypeable;
  std::optional<std::uint32_t> selectionOwner;
  // Runs after each recorded step, outside the lock (to move the focus mid-fill).
  std::function<void(const std::string&)> afterStep;

 private:
  bool record(std::string step) {
    // Thrown before anything is logged, so typed() doesn't show the step that crashed.
    if (throwOnType) throw std::runtime_error("injection crashed");
    {
      std::lock_guard lock(mutex_);
      if (injectionFails) return false;
      typed_.push_back(step);
    }
    // A refused step has already returned, so the callback hears only of steps that are in typed_.
    if (afterStep) afterStep(step);
    return true;
  }

  std::mutex mutex_;
  std::map<WindowHandle, WindowFacts> windows_;
  std::vector<WindowHandle> order_;
  WindowHandle front_ = 0;
  WindowHandle thief_ = 0;
  WindowHandle next_ = 100;
  bool modifiersDown_ = false;
  std::vector<std::string> typed_;
};

}  // namespace obelin::quick::typing
