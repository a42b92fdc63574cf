#pragma once

// The X11 desktop: window queries on our own Xlib connection, switching through
// the window manager (_NET_ACTIVE_WINDOW), and typing with XTest through the
// keyboard map, or a spare key code remapped for a character the map lacks.

#include <X11/Xlib.h>

#include <map>
#include <memory>
#include <mutex>

#include "typing.h"

namespace obelin::quick::typing {

class X11Desktop final : public Desktop {
 public:
  // nullptr when the display can't be opened or lacks XTest.
  static std::unique_ptr<X11Desktop> open();
  ~X11Desktop() override;

  WindowHandle foregroundWindow() override;
  std::vector<WindowHandle> windowsTopFirst(std::size_t limit) override;
  WindowFacts describe(WindowHandle window) override;
  bool activate(WindowHandle window) override;
  bool modifiersHeld() override;
  bool canType(char32_t ch) override;
  bool typeText(std::string_view utf8) override;
  bool pressTab() override;
  bool pressReturn() override;
  std::optional<std::uint32_t> selectionOwnerPid() override;

 private:
  explicit X11Desktop(Display* display);

  // Where a character sits on the keyboard map: key code and core column
  // (0 plain, 1 Shift, 4 AltGr, 5 AltGr+Shift).
  struct KeyPlace {
    KeyCode code;
    int column;
  };

  WindowHandle activeWindowLocked();
  std::optional<std::vector<unsigned long>> windowListProperty(Window w, Atom property, Atom type);
  std::optional<std::string> textProperty(Window w, Atom property, Atom type);
  std::optional<std::uint32_t> clientPid(Window w);
  void loadKeyboardMapLocked();
  bool pressKeyLocked(KeyCode code, unsigned modifiers);
  bool pressNamedKey(unsigned long keysym);
  bool typeCharactersLocked(const std::u32string& text);

  std::mutex mutex_;  // one thread at a time on the connection
  Display* display_;
  Window root_;
  std::map<std::string, Atom, std::less<>> atoms_;
  Atom atom(const char* name);

  unsigned long mapSerial_ = 0;  // keyboard map reload marker
  std::map<char32_t, KeyPlace> places_;
  std::vector<KeyCode> spareCodes_;
  int keysymsPerCode_ = 0;
  KeyCode shiftCode_ = 0;
  KeyCode level3Code_ = 0;
};

}  // namespace obelin::quick::typing
