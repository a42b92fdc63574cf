// Typing with XTest. A character on the keyboard map is typed with its key and
// the modifiers of its column; any other goes through a spare key code (one
// without keysyms) remapped for the character and restored afterwards.
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include <thread>

#include "secure_buffer.h"
#include "utf8.h"
#include "x11_desktop.h"
#include "x11_errors.h"

namespace obelin::quick::typing {

namespace {

// Clients re-read the map when told it changed; a new mapping must be seen before its key.
constexpr auto kRemapSettle = std::chrono::milliseconds(40);
// A busy client translates keys late: blanking a spare must wait for the keys typed with it.
constexpr auto kRestoreSettle = std::chrono::milliseconds(150);

// The keysym that stands for a character: Latin-1 directly, anything else as
// a Unicode keysym.
KeySym keysymFor(char32_t cp) {
  if ((cp >= 0x20 && cp <= 0x7E) || (cp >= 0xA0 && cp <= 0xFF)) return cp;
  return 0x01000000 | cp;
}

bool isScalar(char32_t cp) {
  return cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}

}  // namespace

void X11Desktop::loadKeyboardMapLocked() {
  places_.clear();
  spareCodes_.clear();
  int minCode = 0, maxCode = 0;
  XDisplayKeycodes(display_, &minCode, &maxCode);
  int perCode = 0;
  KeySym* syms =
      XGetKeyboardMapping(display_, static_cast<KeyCode>(minCode), maxCode - minCode + 1, &perCode);
  if (!syms) return;
  keysymsPerCode_ = perCode;
  shiftCode_ = XKeysymToKeycode(display_, XK_Shift_L);
  level3Code_ = XKeysymToKeycode(display_, XK_ISO_Level3_Shift);
  // Columns in the order a person would reach them: plain, Shift, AltGr, AltGr+Shift.
  static constexpr int kColumns[] = {0, 1, 4, 5};
  for (int code = minCode; code <= maxCode; ++code) {
    const KeySym* row = syms + (code - minCode) * perCode;
    bool empty = true;
    for (int i = 0; i < perCode; ++i) empty = empty && row[i] == NoSymbol;
    if (empty) {
      spareCodes_.push_back(static_cast<KeyCode>(code));
      continue;
    }
    for (int column : kColumns) {
      if (column >= perCode) continue;
      if ((column >= 4) && level3Code_ == 0) continue;
      KeySym sym = row[column];
      if (sym == NoSymbol && (column == 1 || column == 5)) {
        // A lone lower-case letter implies its upper case under Shift.
        KeySym lower = 0, upper = 0;
        XConvertCase(row[column - 1], &lower, &upper);
        if (row[column - 1] == lower && lower != upper) sym = upper;
      }
      if (sym == NoSymbol) continue;
      const char32_t cp = xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(sym));
      if (cp == 0 || cp < 0x20) continue;
      places_.try_emplace(cp, KeyPlace{static_cast<KeyCode>(code), column});
    }
  }
  XFree(syms);
}

bool X11Desktop::canType(char32_t ch) {
  std::lock_guard lock(mutex_);
  if (places_.empty() && spareCodes_.empty()) loadKeyboardMapLocked();
  if (!isScalar(ch) || ch < 0x20) return false;
  return places_.contains(ch) || !spareCodes_.empty();
}

bool X11Desktop::pressKeyLocked(KeyCode code, unsigned modifiers) {
  bool ok = true;
  const bool shift = modifiers & ShiftMask;
  const bool level3 = modifiers & Mod5Mask;
  if (shift) ok = ok && XTestFakeKeyEvent(display_, shiftCode_, True, CurrentTime);
  if (level3) ok = ok && XTestFakeKeyEvent(display_, level3Code_, True, CurrentTime);
  ok = ok && XTestFakeKeyEvent(display_, code, True, CurrentTime);
  ok = ok && XTestFakeKeyEvent(display_, code, False, CurrentTime);
  if (level3) ok = XTestFakeKeyEvent(display_, level3Code_, False, CurrentTime) && ok;
  if (shift) ok = XTestFakeKeyEvent(display_, shiftCode_, False, CurrentTime) && ok;
  return ok;
}

bool X11Desktop::typeCharactersLocked(const std::u32string& text) {
  // Caps Lock would turn the case of letters typed through the map; it is
  // released while typing and locked again afterwards, so the text arrives as
  // written and the user's lock state stays as it was.
  XkbStateRec state{};
  XkbGetState(display_, XkbUseCoreKbd, &state);
  const bool capsLocked = state.locked_mods & LockMask;
  if (capsLocked) XkbLockModifiers(display_, XkbUseCoreKbd, LockMask, 0);

  x11errors::Trap trap(display_);
  bool ok = true;
  std::map<char32_t, KeyCode> remapped;  // characters given a spare key in this batch
  std::vector<KeySym> blank(static_cast<std::size_t>(keysymsPerCode_), NoSymbol);
  auto restoreSpares = [&] {
    if (remapped.empty()) return;
    XSync(display_, False);
    std::this_thread::sleep_for(kRestoreSettle);
    for (const auto& [cp, code] : remapped)
      XChangeKeyboardMapping(display_, code, keysymsPerCode_, blank.data(), 1);
    XSync(display_, False);
    remapped.clear();
  };

  for (char32_t cp : text) {
    if (auto it = places_.find(cp); it != places_.end()) {
      const int column = it->second.column;
      const unsigned mods = ((column == 1 || column == 5) ? ShiftMask : 0u) |
                            (column >= 4 ? static_cast<unsigned>(Mod5Mask) : 0u);
      ok = pressKeyLocked(it->second.code, mods) && ok;
      continue;
    }
    auto spare = remapped.find(cp);
    if (spare == remapped.end()) {
      if (remapped.size() == spareCodes_.size()) restoreSpares();  // every spare in use
      const KeyCode code = spareCodes_[remapped.size()];
      std::vector<KeySym> row(static_cast<std::size_t>(keysymsPerCode_), keysymFor(cp));
      XChangeKeyboardMapping(display_, code, keysymsPerCode_, row.data(), 1);
      // The target must see the new map before the key (not the blank or restored one); a
      // busy target reads the mapping change late, and the key would arrive as nothing.
      XSync(display_, False);
      std::this_thread::sleep_for(kRemapSettle);
      spare = remapped.emplace(cp, code).first;
    }
    ok = pressKeyLocked(spare->second, 0) && ok;
  }
  XFlush(display_);
  restoreSpares();
  ok = !trap.failed() && ok;
  if (capsLocked) {
    XkbLockModifiers(display_, XkbUseCoreKbd, LockMask, LockMask);
    XSync(display_, False);
  }
  return ok;
}

bool X11Desktop::typeText(std::string_view utf8) {
  std::lock_guard lock(mutex_);
  loadKeyboardMapLocked();
  std::u32string text;
  text.reserve(utf8.size());  // one buffer, wiped below
  for (std::size_t pos = 0; pos < utf8.size();) text.push_back(utf8::next(utf8, pos));
  bool ok = true;
  for (char32_t cp : text) {
    ok = ok && isScalar(cp) && (places_.contains(cp) || !spareCodes_.empty());
  }
  if (ok) ok = typeCharactersLocked(text);
  OPENSSL_cleanse(text.data(), text.size() * sizeof(char32_t));
  return ok;
}

bool X11Desktop::pressNamedKey(unsigned long keysym) {
  std::lock_guard lock(mutex_);
  const KeyCode code = XKeysymToKeycode(display_, keysym);
  if (code == 0) return false;
  x11errors::Trap trap(display_);
  const bool ok = pressKeyLocked(code, 0);
  return !trap.failed() && ok;
}

bool X11Desktop::pressTab() {
  return pressNamedKey(XK_Tab);
}

bool X11Desktop::pressReturn() {
  return pressNamedKey(XK_Return);
}

}  // namespace obelin::quick::typing
