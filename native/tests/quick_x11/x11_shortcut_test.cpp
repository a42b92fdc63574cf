#include "x11_shortcut.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include "x11_support.h"

namespace obelin::shell {
namespace {

using namespace quick::x11test;
using namespace std::chrono_literals;

void setCapsLock(bool on) {
  Display* d = XOpenDisplay(nullptr);
  XkbLockModifiers(d, XkbUseCoreKbd, LockMask, on ? LockMask : 0);
  XSync(d, False);
  XCloseDisplay(d);
}

bool pressedWithin(int& presses, int before) {
  const auto end = std::chrono::steady_clock::now() + 2s;
  while (presses == before && std::chrono::steady_clock::now() < end) pump(20ms);
  return presses > before;
}

// Ctrl+Shift and the key that gives backslash on the current map, whatever
// Shift turns it into there (bar on a US map).
TEST(X11Shortcut, FiresUnderUsAndGermanMapsWithAndWithoutCapsLock) {
  if (!haveDisplay()) GTEST_SKIP() << "needs a display";
  setLayout("us");
  pump(200ms);
  int presses = 0;
  X11Shortcut shortcut;
  ASSERT_TRUE(shortcut.bind("<Control><Shift>backslash", [&presses] { ++presses; }));
  for (const char* layout : {"us", "de"}) {
    setLayout(layout);
    pump(300ms);  // the keyboard map change reaches GDK, which grabs again
    for (bool caps : {false, true}) {
      setCapsLock(caps);
      const int before = presses;
      chord({XK_Control_L, XK_Shift_L, XK_backslash});
      EXPECT_TRUE(pressedWithin(presses, before)) << layout << (caps ? " with Caps Lock" : "");
    }
    setCapsLock(false);
    const int before = presses;
    chord({XK_Shift_L, XK_backslash});  // without Control: not ours
    pump(300ms);
    EXPECT_EQ(presses, before) << layout;
  }
  setLayout("us");
}

}  // namespace
}  // namespace obelin::shell
