/*
 * Holds one key combination on the X11 root window and calls back when it is pressed. Binding
 * parses the accelerator, grabs the key and then installs a GDK event filter that recognises the
 * press. When the keyboard map changes, the grab is released and taken again from the stored
 * keysym, as the key code and the Num Lock bit may both have moved. The grabbed key code doubles
 * as the state: while it is 0, the filter lets all events through and there is nothing to release.
 */
#include "x11_shortcut.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <array>
#include <cstdio>

namespace obelin::shell {

namespace {

Display* xdisplay() {
  return GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
}

// The modifier bit that Num_Lock sets on this map (usually Mod2).
unsigned numLockMask(Display* display) {
  // The map has eight rows of max_keypermod key codes, one row per modifier. Num Lock found in row
  // 4 gives 1 << 4, which is Mod2Mask. The result is 0 when no key or row has it.
  const KeyCode numLock = XKeysymToKeycode(display, XK_Num_Lock);
  if (numLock == 0) return 0;
  XModifierKeymap* map = XGetModifierMapping(display);
  unsigned mask = 0;
  for (int mod = 0; mod < 8 && mask == 0; ++mod) {
    for (int k = 0; k < map->max_keypermod; ++k) {
      if (map->modifiermap[mod * map->max_keypermod + k] == numLock) {
        mask = 1u << mod;
        break;
      }
    }
  }
  XFreeModifiermap(map);
  return mask;
}

unsigned x11Modifiers(GdkModifierType mods) {
  unsigned mask = 0;
  if (mods & GDK_SHIFT_MASK) mask |= ShiftMask;
  if (mods & GDK_CONTROL_MASK) mask |= ControlMask;
  if (mods & GDK_MOD1_MASK) mask |= Mod1Mask;
  // GDK may report the Super key as a virtual modifier or as Mod4; both become the one bit that
  // X11 grabs understand.
  if (mods & (GDK_SUPER_MASK | GDK_MOD4_MASK)) mask |= Mod4Mask;
  return mask;
}

}  // namespace

// GDK holds `this` in the filter and the signal handler, so both go before the object does. Each
// step is skipped if bind never got that far.
X11Shortcut::~X11Shortcut() {
  if (filtering_) gdk_window_remove_filter(gdk_get_default_root_window(), filter, this);
  if (keysChangedId_ != 0)
    g_signal_handler_disconnect(gdk_keymap_get_for_display(gdk_display_get_default()),
                                keysChangedId_);
  ungrab();
}

std::expected<void, std::string> X11Shortcut::bind(const std::string& accelerator,
                                                   std::function<void()> onPress) {
  guint key = 0;
  GdkModifierType mods{};
  gtk_accelerator_parse(accelerator.c_str(), &key, &mods);
  if (key == 0) return std::unexpected("the shortcut doesn't parse");
  keysym_ = key;
  modifiers_ = x11Modifiers(mods);
  onPress_ = std::move(onPress);
  // The filter and the signal are added only after a successful grab, so a failed bind leaves
  // nothing behind in GDK.
  if (auto grabbed = grab(); !grabbed) return grabbed;
  gdk_window_add_filter(gdk_get_default_root_window(), filter, this);
  filtering_ = true;
  keysChangedId_ = g_signal_connect(gdk_keymap_get_for_display(gdk_display_get_default()),
                                    "keys-changed", G_CALLBACK(keysChanged), this);
  return {};
}

std::expected<void, std::string> X11Shortcut::grab() {
  Display* display = xdisplay();
  const KeyCode keycode = XKeysymToKeycode(display, keysym_);
  if (keycode == 0) return std::unexpected("no key on this keyboard map gives that key");
  numLockMask_ = numLockMask(display);
  // X11 matches a grab's modifiers exactly, so the combination is grabbed once for each state of
  // the two locks. Without a Num Lock bit the last two repeat the first two, which does no harm.
  const std::array<unsigned, 4> locks{0u, LockMask, numLockMask_, LockMask | numLockMask_};
  GdkDisplay* gdkDisplay = gdk_display_get_default();
  gdk_x11_display_error_trap_push(gdkDisplay);
  for (unsigned lock : locks) {
    XGrabKey(display, keycode, modifiers_ | lock, DefaultRootWindow(display), False, GrabModeAsync,
             GrabModeAsync);
  }
  // XGrabKey returns no failure; a refusal arrives later as an X error. The round trip brings it
  // in while the trap is still set.
  XSync(display, False);
  if (gdk_x11_display_error_trap_pop(gdkDisplay) != 0) {
    // Some of the four grabs may have succeeded, so all are released; errors from this don't
    // matter.
    gdk_x11_display_error_trap_push(gdkDisplay);
    for (unsigned lock : locks)
      XUngrabKey(display, keycode, modifiers_ | lock, DefaultRootWindow(display));
    gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
    return std::unexpected("another program holds the key combination");
  }
  keycode_ = keycode;
  return {};
}

void X11Shortcut::ungrab() {
  if (keycode_ == 0) return;
  Display* display = xdisplay();
  // Must use the same Num Lock bit as the grab did, which is why keysChanged ungrabs before grab
  // works out a new one.
  const std::array<unsigned, 4> locks{0u, LockMask, numLockMask_, LockMask | numLockMask_};
  GdkDisplay* gdkDisplay = gdk_display_get_default();
  gdk_x11_display_error_trap_push(gdkDisplay);
  for (unsigned lock : locks)
    XUngrabKey(display, keycode_, modifiers_ | lock, DefaultRootWindow(display));
  gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
  keycode_ = 0;
}

GdkFilterReturn X11Shortcut::filter(GdkXEvent* xevent, GdkEvent*, gpointer data) {
  auto* self = static_cast<X11Shortcut*>(data);
  const auto* event = static_cast<XEvent*>(xevent);
  if (event->type != KeyPress && event->type != KeyRelease) return GDK_FILTER_CONTINUE;
  const XKeyEvent& key = event->xkey;
  // The lock bits are dropped before comparing, and 0xFF drops mouse buttons and the keyboard
  // group. Control+Shift (0x05) with Caps Lock (0x02) and Num Lock on Mod2 (0x10) arrives as 0x17
  // and is reduced to 0x05.
  const unsigned ignored = LockMask | self->numLockMask_;
  if (self->keycode_ == 0 || key.keycode != self->keycode_ ||
      (key.state & ~ignored & 0xFF) != self->modifiers_) {
    return GDK_FILTER_CONTINUE;
  }
  if (event->type == KeyPress && self->onPress_) self->onPress_();
  // The matching release is swallowed too, though only the press calls back.
  return GDK_FILTER_REMOVE;
}

void X11Shortcut::keysChanged(GdkKeymap*, gpointer data) {
  auto* self = static_cast<X11Shortcut*>(data);
  self->ungrab();
  // After a failure keycode_ stays 0 and the shortcut is silent, but the signal stays connected,
  // so the next map change tries again.
  if (auto grabbed = self->grab(); !grabbed) {
    std::fprintf(stderr, "obelin: couldn't register the Quick Access shortcut again: %s\n",
                 grabbed.error().c_str());
  }
}

}  // namespace obelin::shell
