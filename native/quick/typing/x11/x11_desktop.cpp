/*
 * Answers questions about windows over one private Xlib connection: window properties, client pids
 * and /proc supply the facts, and switching is a request to the window manager followed by a short
 * wait. The overrides here take mutex_ and then call helpers that don't lock, so the helpers must
 * run with it held; locking again would deadlock. Windows belong to other programs and can vanish
 * between two requests. Requests that name one therefore run under an error Trap, and a failure
 * becomes an empty result.
 */
#include "x11_desktop.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <thread>

#include "x11_errors.h"

namespace obelin::quick::typing {

namespace {

// An upper limit, not a fixed pause: activate returns as soon as the window is active.
constexpr auto kActivationWait = std::chrono::milliseconds(300);

}  // namespace

std::unique_ptr<X11Desktop> X11Desktop::open() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return nullptr;
  int event = 0, error = 0, major = 0, minor = 0;
  // Checked before an object exists, so a display that can't take typed keys is turned down at
  // once. The connection has no owner yet and must be closed by hand.
  if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
    XCloseDisplay(display);
    return nullptr;
  }
  return std::unique_ptr<X11Desktop>(new X11Desktop(display));
}

X11Desktop::X11Desktop(Display* display) : display_(display), root_(DefaultRootWindow(display)) {
  // Has to come before any request that may fail, since Xlib's default error handler ends the
  // process.
  x11errors::watch(display_);
}

X11Desktop::~X11Desktop() {
  // Done while the pointer is still valid: the registry is keyed by it, and a later connection
  // could get the same address.
  x11errors::unwatch(display_);
  XCloseDisplay(display_);
}

Atom X11Desktop::atom(const char* name) {
  auto it = atoms_.find(name);
  if (it != atoms_.end()) return it->second;
  // Asking the server costs a round trip, so the answer is cached; an atom keeps its value as long
  // as the server runs. False creates a missing name, so looking one up doesn't fail just because
  // no program has used it.
  const Atom a = XInternAtom(display_, name, False);
  atoms_.emplace(name, a);
  return a;
}

std::optional<std::vector<unsigned long>> X11Desktop::windowListProperty(Window w, Atom property,
                                                                         Atom type) {
  Atom actualType = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  x11errors::Trap trap(display_);
  // The length counts 32-bit units, so up to 256 KiB is read and a longer property is cut.
  const int status = XGetWindowProperty(display_, w, property, 0, 65536, False, type, &actualType,
                                        &format, &count, &after, &data);
  // A missing property reports format 0 and ends here as nullopt. One of another type comes back
  // with no items, so callers also check for an empty list.
  if (trap.failed() || status != Success || format != 32 || !data) {
    if (data) XFree(data);
    return std::nullopt;
  }
  // Xlib delivers format 32 items as C longs, 8 bytes each on 64-bit Linux, so reading them as
  // 32-bit integers would give wrong values.
  const auto* values = reinterpret_cast<const unsigned long*>(data);
  std::vector<unsigned long> list(values, values + count);
  XFree(data);
  return list;
}

std::optional<std::string> X11Desktop::textProperty(Window w, Atom property, Atom type) {
  Atom actualType = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  x11errors::Trap trap(display_);
  const int status = XGetWindowProperty(display_, w, property, 0, 4096, False, type, &actualType,
                                        &format, &count, &after, &data);
  if (trap.failed() || status != Success || format != 8 || !data) {
    if (data) XFree(data);
    return std::nullopt;
  }
  // Built from the count, not as a C string, so embedded NULs survive; describe needs them to
  // split WM_CLASS.
  std::string text(reinterpret_cast<const char*>(data), count);
  XFree(data);
  return text;
}

std::optional<std::uint32_t> X11Desktop::clientPid(Window w) {
  XResClientIdSpec spec{w, XRES_CLIENT_ID_PID_MASK};
  long count = 0;
  XResClientIdValue* values = nullptr;
  x11errors::Trap trap(display_);
  const Status status = XResQueryClientIds(display_, 1, &spec, &count, &values);
  std::optional<std::uint32_t> pid;
  if (!trap.failed() && status == Success) {
    for (long i = 0; i < count && !pid; ++i) {
      const pid_t p = XResGetClientPid(&values[i]);
      if (p > 0) pid = static_cast<std::uint32_t>(p);
    }
  }
  if (values) XResClientIdsDestroy(count, values);
  // XRes reports the process the server knows for the connection, while _NET_WM_PID is only what
  // the client says about itself. The property is therefore just the fallback.
  if (!pid) {
    if (auto net = windowListProperty(w, atom("_NET_WM_PID"), XA_CARDINAL); net && !net->empty())
      pid = static_cast<std::uint32_t>(net->front());
  }
  return pid;
}

WindowHandle X11Desktop::activeWindowLocked() {
  if (auto active = windowListProperty(root_, atom("_NET_ACTIVE_WINDOW"), XA_WINDOW);
      active && !active->empty()) {
    // A value of 0 is passed on as it is: the window manager says nothing is active, and the focus
    // fallback isn't tried.
    return active->front();
  }
  // Without a window manager: the focused window's top-level ancestor with WM_STATE.
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display_, &focus, &revert);
  const Atom wmState = atom("WM_STATE");
  x11errors::Trap trap(display_);
  // The focus is often on an inner child window, so this climbs parent by parent. None (0) and
  // PointerRoot are special focus values, not windows to climb from.
  for (Window w = focus; w != 0 && w != root_ && w != PointerRoot;) {
    // Only the presence of WM_STATE counts, not its content: window managers put it on the
    // client's top-level window.
    if (textProperty(w, wmState, AnyPropertyType) || windowListProperty(w, wmState, wmState))
      return w;
    Window rootReturn = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(display_, w, &rootReturn, &parent, &children, &n)) break;
    // The list isn't used, but Xlib allocates it for the caller to free.
    if (children) XFree(children);
    w = parent;
  }
  return 0;
}

WindowHandle X11Desktop::foregroundWindow() {
  std::lock_guard lock(mutex_);
  return activeWindowLocked();
}

std::vector<WindowHandle> X11Desktop::windowsTopFirst(std::size_t limit) {
  std::lock_guard lock(mutex_);
  auto stack = windowListProperty(root_, atom("_NET_CLIENT_LIST_STACKING"), XA_WINDOW);
  std::vector<WindowHandle> top;
  if (!stack) return top;
  // The property lists windows bottom to top, so it is read backwards: {A, B, C} with a limit of 2
  // gives C, B.
  for (auto it = stack->rbegin(); it != stack->rend() && top.size() < limit; ++it)
    top.push_back(*it);
  return top;
}

WindowFacts X11Desktop::describe(WindowHandle handle) {
  std::lock_guard lock(mutex_);
  WindowFacts facts;
  const auto w = static_cast<Window>(handle);
  if (w == 0) return facts;
  XWindowAttributes attributes{};
  {
    x11errors::Trap trap(display_);
    // This first request also tells whether the window exists. If it closes later on, the
    // remaining fields just stay at their defaults.
    if (!XGetWindowAttributes(display_, w, &attributes) || trap.failed()) return facts;
  }
  facts.exists = true;
  if (w == root_) {
    facts.neverTarget = true;
    return facts;
  }
  if (auto types = windowListProperty(w, atom("_NET_WM_WINDOW_TYPE"), XA_ATOM)) {
    for (unsigned long t : *types) {
      if (t == atom("_NET_WM_WINDOW_TYPE_DESKTOP") || t == atom("_NET_WM_WINDOW_TYPE_DOCK"))
        facts.neverTarget = true;
    }
  }
  facts.pid = clientPid(w);
  if (facts.pid) {
    std::error_code ec;
    // The link of another user's process may be unreadable. The error code overload avoids an
    // exception and leaves programPath absent, which captureTargetApp turns into "this app".
    auto path = std::filesystem::read_symlink("/proc/" + std::to_string(*facts.pid) + "/exe", ec);
    if (!ec) facts.programPath = path.string();
  }
  if (auto wmClass = textProperty(w, XA_WM_CLASS, XA_STRING)) {
    // "instance\0Class\0": the class part names the program.
    const auto nul = wmClass->find('\0');
    // For "editor\0Editor\0" the first NUL is at 6, the rest is "Editor\0", and cutting at its NUL
    // leaves "Editor".
    if (nul != std::string::npos) {
      std::string cls = wmClass->substr(nul + 1);
      if (auto end = cls.find('\0'); end != std::string::npos) cls.resize(end);
      if (!cls.empty()) facts.className = cls;
    }
  }
  // The UTF-8 title is preferred; WM_NAME is the older property, still used by programs that don't
  // set the new one.
  if (auto title = textProperty(w, atom("_NET_WM_NAME"), atom("UTF8_STRING"))) {
    facts.title = *title;
  } else if (auto plain = textProperty(w, XA_WM_NAME, AnyPropertyType)) {
    facts.title = *plain;
  }
  // IsViewable means that the window and all its ancestors are mapped, not that it is free of
  // other windows on top.
  facts.visible = attributes.map_state == IsViewable;
  if (auto states = windowListProperty(w, atom("_NET_WM_STATE"), XA_ATOM)) {
    for (unsigned long s : *states) {
      if (s == atom("_NET_WM_STATE_HIDDEN")) facts.minimized = true;
      if (s == atom("_NET_WM_STATE_SKIP_TASKBAR")) facts.toolWindow = true;
    }
  }
  Window owner = 0;
  {
    x11errors::Trap trap(display_);
    facts.owned = XGetTransientForHint(display_, w, &owner) && owner != 0 && !trap.failed();
  }
  return facts;
}

bool X11Desktop::activate(WindowHandle handle) {
  std::unique_lock lock(mutex_);
  const auto w = static_cast<Window>(handle);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = w;
  event.xclient.message_type = atom("_NET_ACTIVE_WINDOW");
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;  // source indication: a pager-like tool acting for the user
  event.xclient.data.l[1] = CurrentTime;
  {
    x11errors::Trap trap(display_);
    XMapRaised(display_, w);  // un-minimises where the window manager allows it
    // Sent to the root window with these masks because that is where a window manager listens for
    // such requests.
    XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    // Xlib buffers requests, so without a sync the wait below could begin before the server has
    // them.
    XSync(display_, False);
    if (trap.failed()) return false;
  }
  // The window manager answers asynchronously; give it a moment.
  const auto deadline = std::chrono::steady_clock::now() + kActivationWait;
  while (activeWindowLocked() != handle && std::chrono::steady_clock::now() < deadline) {
    // Released while sleeping so that other threads can use the connection during the wait.
    lock.unlock();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    lock.lock();
  }
  // True means the request went out without an X error, even when the wait ran out.
  return true;
}

bool X11Desktop::modifiersHeld() {
  std::lock_guard lock(mutex_);
  char keys[32] = {};
  // Fills 256 bits, one per key code, with the keys physically down. Code 50 is byte 6, bit 2.
  XQueryKeymap(display_, keys);
  static constexpr std::array<KeySym, 8> kWatched{XK_Shift_L,   XK_Shift_R, XK_Control_L,
                                                  XK_Control_R, XK_Alt_L,   XK_Alt_R,
                                                  XK_Super_L,   XK_Super_R};
  for (KeySym sym : kWatched) {
    const KeyCode code = XKeysymToKeycode(display_, sym);
    // Code 0 means the layout has no key for this symbol, and its bit would say nothing.
    if (code != 0 && (keys[code / 8] & (1 << (code % 8)))) return true;
  }
  return false;
}

std::optional<std::uint32_t> X11Desktop::selectionOwnerPid() {
  std::lock_guard lock(mutex_);
  const Window owner = XGetSelectionOwner(display_, XA_PRIMARY);
  if (owner == 0) return std::nullopt;
  // The owner may be a helper window that is never shown, so only its pid is asked for, not its
  // window facts.
  return clientPid(owner);
}

}  // namespace obelin::quick::typing
