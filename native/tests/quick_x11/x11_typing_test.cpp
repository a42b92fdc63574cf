/*
 * Types into real windows of the typing target program through X11Desktop and judges the outcome
 * by both the returned Outcome and the line the target prints. Each target goes through ready()
 * first, which waits for its first line, finds its window by pid and activates it, because
 * typeFillPlan works on the app in focus. The keyboard layout is shared by the whole display, so
 * SetUp puts it back to US before each test, and a test that changes it restores it.
 */
#include <X11/keysym.h>

#include "typing/x11/x11_desktop.h"
#include "x11_support.h"

namespace obelin::quick::typing {
namespace {

using namespace x11test;
using namespace std::chrono_literals;

// Submit is set because the target prints its fields only on Return in the password field; without
// it there would be nothing to compare.
FillPlan login(std::string user, std::string pass) {
  FillPlan plan;
  plan.username = SecretString(std::move(user));
  plan.password = SecretString(std::move(pass));
  plan.submit = true;
  return plan;
}

struct X11Typing : ::testing::Test {
  std::unique_ptr<X11Desktop> desktop;

  void SetUp() override {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display";
    desktop = X11Desktop::open();
    ASSERT_NE(desktop, nullptr);
    setLayout("us");
  }

  // Looks up to 100 times with 50 ms between, about 5 seconds, since a mapped window may take a
  // moment to appear in the window list. Returns 0 when none turns up.
  WindowHandle windowOf(const Target& target) {
    for (int i = 0; i < 100; ++i) {
      for (WindowHandle w : desktop->windowsTopFirst(64)) {
        if (desktop->describe(w).pid == static_cast<std::uint32_t>(target.pid())) return w;
      }
      std::this_thread::sleep_for(50ms);
    }
    return 0;
  }

  WindowHandle ready(Target& target) {
    auto line = target.line();
    EXPECT_TRUE(line && line->starts_with("ready")) << line.value_or("(nothing)");
    const WindowHandle w = windowOf(target);
    EXPECT_NE(w, 0u);
    EXPECT_TRUE(desktop->activate(w));
    // Gives the focus change time to settle before a test starts typing.
    std::this_thread::sleep_for(200ms);
    return w;
  }
};

TEST_F(X11Typing, ALoginWithSubmitArrivesUnchangedUnderUsAndGermanMaps) {
  Target target("Typing target");
  ready(target);
  const std::string user = "\xC3\x85sa-\xC3\x96lund";  // Åsa-Ölund
  // ß € @ \ | ~ ^ { } Ω 漢 ✓ and U+1F600, outside the basic multilingual plane
  const std::string pass =
      "\xC3\x9F\xE2\x82\xAC@\\|~^{}\xCE\xA9\xE6\xBC\xA2\xE2\x9C\x93\xF0\x9F\x98\x80 Zz9";
  for (const char* layout : {"us", "de"}) {
    setLayout(layout);
    // Lets the new keyboard map reach the clients before the next fill.
    std::this_thread::sleep_for(300ms);
    const auto pid = static_cast<std::uint32_t>(target.pid());
    EXPECT_EQ(typeFillPlan(*desktop, login(user, pass), pid), Outcome{}) << layout;
    EXPECT_EQ(target.line(), "submit:" + user + "\t" + pass) << layout;
  }
  setLayout("us");
}

TEST_F(X11Typing, AFocusChangeBetweenStepsStopsTyping) {
  Target first("First target");
  ready(first);
  Target second("Second target");
  const WindowHandle other = ready(second);
  // ready(second) left the second window in front, so the first must be activated again before
  // typing to it.
  ASSERT_TRUE(desktop->activate(windowOf(first)));
  std::this_thread::sleep_for(200ms);
  int steps = 0;
  auto guard = [&]() -> Outcome {
    // Call 1 comes before the username and changes nothing. Call 2, before the Tab, moves the
    // focus away and still returns success, so the error expected below can only come from
    // typeFillPlan's own focus check.
    if (++steps == 2) {
      desktop->activate(other);
      std::this_thread::sleep_for(200ms);
    }
    return {};
  };
  EXPECT_EQ(
      typeFillPlan(*desktop, login("ada", "pw"), static_cast<std::uint32_t>(first.pid()), guard),
      std::unexpected(std::string(
          "The focused app changed. Typing stopped; check the app before trying again.")));
}

TEST_F(X11Typing, ASecondFillFailsAtOnceAndHeldControlDelaysTyping) {
  Target target("Typing target");
  ready(target);
  const auto pid = static_cast<std::uint32_t>(target.pid());
  Display* keys = XOpenDisplay(nullptr);
  // Control is held down for about 500 ms. That keeps the first fill waiting, so the second,
  // started some 100 ms in, meets one in progress.
  XTestFakeKeyEvent(keys, XKeysymToKeycode(keys, XK_Control_L), True, CurrentTime);
  XSync(keys, False);
  std::thread release([keys] {
    std::this_thread::sleep_for(500ms);
    XTestFakeKeyEvent(keys, XKeysymToKeycode(keys, XK_Control_L), False, CurrentTime);
    XSync(keys, False);
  });
  const auto start = std::chrono::steady_clock::now();
  Outcome firstResult;
  std::thread first([&] { firstResult = typeFillPlan(*desktop, login("ada", "pw"), pid); });
  std::this_thread::sleep_for(100ms);
  const auto secondStart = std::chrono::steady_clock::now();
  EXPECT_EQ(
      typeFillPlan(*desktop, login("x", "y"), pid),
      std::unexpected(std::string("Another fill is in progress. Try again when it finishes.")));
  // The second fill must be refused at once, not queued until the first is done.
  EXPECT_LT(std::chrono::steady_clock::now() - secondStart, 100ms);
  // Both joins come before their data is used: firstResult is written by one thread, and the other
  // still needs the display connection that is closed next.
  first.join();
  release.join();
  XCloseDisplay(keys);
  EXPECT_EQ(firstResult, Outcome{});
  EXPECT_GE(std::chrono::steady_clock::now() - start, 500ms);
  EXPECT_EQ(target.line(), "submit:ada\tpw");  // no Ctrl+A, Ctrl+D: typed after the release
}

// The second window is activated last, so the first makes its selection without having the focus.
// Owning the selection is what counts, and the owner changes once the other window selects
// something.
TEST_F(X11Typing, TheSelectionCountsOnlyWhenTheTargetOwnsIt) {
  Target target("Typing target");
  ready(target);
  Target other("Other target");
  ready(other);
  target.send("select abcd-1234 efgh-5678");
  EXPECT_EQ(target.line(), "selected");
  // "selected" may be printed before the server has handled the claim to the selection, hence the
  // short wait.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(desktop->selectionOwnerPid(), static_cast<std::uint32_t>(target.pid()));
  other.send("select not this");
  EXPECT_EQ(other.line(), "selected");
  std::this_thread::sleep_for(100ms);
  EXPECT_NE(desktop->selectionOwnerPid(), static_cast<std::uint32_t>(target.pid()));
}

}  // namespace
}  // namespace obelin::quick::typing

namespace obelin::quick::typing {
namespace {

// A benchmark, not a test: run with --gtest_also_run_disabled_tests
// --gtest_filter='*TypingRate*' under tests/e2e/with-display.sh; prints characters per second.
TEST_F(X11Typing, DISABLED_TypingRate) {
  Target target("Typing target");
  ready(target);
  const std::string ascii(400, 'a');
  std::string accented;
  for (int i = 0; i < 100; ++i) accented += "\xC3\xA9\xC3\x85\xE2\x82\xAC";  // é Å €
  // The counts are given by hand because size() counts bytes: each round of the accented text is 3
  // characters in 7 bytes, so 300 characters take 700 bytes.
  for (const auto& [label, text, count] :
       {std::tuple{"ascii", ascii, 400}, std::tuple{"accented+euro", accented, 300}}) {
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(typeFillPlan(*desktop, login("u", text), static_cast<std::uint32_t>(target.pid())),
              Outcome{});
    // The clock stops when the target has printed the login, so the figure covers arrival as well
    // as sending. The default limit of 5 seconds is raised for the long text.
    ASSERT_TRUE(target.line(std::chrono::seconds(30)));
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The extra 1 is the username "u", giving 401 and 301 characters.
    std::printf("typing %s: %d characters in %.3f s = %.0f characters/s (incl. 3 steps x 60 ms)\n",
                label, count + 1, seconds, (count + 1) / seconds);
  }
}

}  // namespace
}  // namespace obelin::quick::typing
