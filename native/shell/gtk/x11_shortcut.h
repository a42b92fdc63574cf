#pragma once

// A system-wide key combination grabbed on the X11 root window. A press
// matches by key code and modifiers, so the keysym the map gives under Shift
// (`bar` for backslash on a US map) does not matter. The grab covers the
// Caps Lock and Num Lock variants and follows changes of the keyboard map.

#include <gdk/gdk.h>

#include <expected>
#include <functional>
#include <string>

namespace obelin::shell {

class X11Shortcut {
 public:
  X11Shortcut() = default;
  ~X11Shortcut();
  X11Shortcut(const X11Shortcut&) = delete;
  X11Shortcut& operator=(const X11Shortcut&) = delete;

  // `accelerator` in GTK's form ("<Control><Shift>backslash"). `onPress` runs
  // on the main thread. The error says why the grab failed.
  std::expected<void, std::string> bind(const std::string& accelerator,
                                        std::function<void()> onPress);

 private:
  static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent*, gpointer self);
  static void keysChanged(GdkKeymap*, gpointer self);
  std::expected<void, std::string> grab();
  void ungrab();

  unsigned keysym_ = 0;
  unsigned modifiers_ = 0;  // X11 modifier mask
  unsigned keycode_ = 0;    // 0 while nothing is grabbed
  unsigned numLockMask_ = 0;
  std::function<void()> onPress_;
  bool filtering_ = false;
  gulong keysChangedId_ = 0;
};

}  // namespace obelin::shell
