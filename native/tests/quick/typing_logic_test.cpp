/*
 * Checks the typing rules without a display: a FillPlan goes in, and the resulting key steps,
 * error texts or recorded typing come out. plan() builds the input and describe() turns steps into
 * strings that compare and print easily. The later tests use FakeDesktop, whose windows and facts
 * are set by hand, to follow typing, target capture and switching back.
 */
#include <gtest/gtest.h>

#include "fake_desktop.h"
#include "typing.h"

namespace obelin::quick::typing {
namespace {

FillPlan plan(std::optional<std::string> user, std::optional<std::string> pass,
              std::optional<std::string> code, bool submit) {
  FillPlan p;
  if (user) p.username = SecretString(*user);
  if (pass) p.password = SecretString(*pass);
  if (code) p.oneTimeCode = SecretString(*code);
  p.submit = submit;
  return p;
}

// A username step for "u" becomes "text:u". The text is dereferenced for Text steps alone, since
// Tab and Enter need none.
std::vector<std::string> describe(const std::vector<KeyStep>& steps) {
  std::vector<std::string> out;
  for (const KeyStep& s : steps) {
    out.push_back(s.kind == StepKind::Text  ? "text:" + *s.text
                  : s.kind == StepKind::Tab ? "tab"
                                            : "enter");
  }
  return out;
}

TEST(KeySteps, FollowThePlan) {
  using V = std::vector<std::string>;
  EXPECT_EQ(describe(keySteps(plan("u", "p", std::nullopt, true))),
            (V{"text:u", "tab", "text:p", "enter"}));
  EXPECT_EQ(describe(keySteps(plan("u", "p", std::nullopt, false))),
            (V{"text:u", "tab", "text:p"}));
  EXPECT_EQ(describe(keySteps(plan(std::nullopt, "p", std::nullopt, true))),
            (V{"text:p", "enter"}));
  EXPECT_EQ(describe(keySteps(plan(std::nullopt, std::nullopt, "123", false))), (V{"text:123"}));
  // Submit alone gives no steps at all, so a plan without values never sends a lone Enter.
  EXPECT_TRUE(keySteps(plan(std::nullopt, std::nullopt, std::nullopt, true)).empty());
}

TEST(CheckTypeable, NamesTheFirstValueWithAControlCharacter) {
  struct Case {
    FillPlan p;
    std::string label;
  };
  std::vector<Case> cases;
  // Both values are bad here, and the username is the one reported because it is checked first.
  cases.push_back({plan("a\nb", "p\tq", std::nullopt, false), "username"});
  cases.push_back({plan("ok", "p\x7f", std::nullopt, false), "password"});
  // The bytes C2 85 are U+0085, a control character above the ASCII range, so the check has to
  // cover those as well as tab, newline and 7F.
  cases.push_back({plan(std::nullopt, "ok", "12\xC2\x85", false), "one-time code"});
  for (const Case& c : cases) {
    auto checked = checkTypeable(c.p);
    ASSERT_FALSE(checked);
    EXPECT_TRUE(checked.error().starts_with("This login's " + c.label + " contains")) << c.label;
  }
  // These characters contain bytes such as 9F and 82 that would look like controls one by one.
  // They pass because the check goes by whole code points.
  EXPECT_TRUE(checkTypeable(plan("\xC3\xA5 \xF0\x9F\x94\x91", "\xE2\x82\xAC", std::nullopt, true)));
}

TEST(TypeFillPlan, NothingToTypeAndTheGuardStopsTyping) {
  FakeDesktop desktop;
  const auto w = desktop.addWindow(4242, "Notes", "n");
  desktop.setFront(w);
  EXPECT_EQ(typeFillPlan(desktop, plan(std::nullopt, std::nullopt, std::nullopt, true), 4242),
            std::unexpected(std::string("There's nothing to type")));
  // The guard is asked before each step: call 1 lets "u" through, call 2 refuses before the Tab.
  // The guard's own error is returned, and what was already typed stays typed.
  int steps = 0;
  auto guard = [&steps]() -> Outcome {
    if (++steps > 1) return std::unexpected(std::string("grant ended"));
    return {};
  };
  EXPECT_EQ(typeFillPlan(desktop, plan("u", "p", std::nullopt, false), 4242, guard),
            std::unexpected(std::string("grant ended")));
  EXPECT_EQ(desktop.typed(), std::vector<std::string>{"text:u"});
}

TEST(CaptureTargetApp, NamesFromTheClassElseTheProgramFile) {
  FakeDesktop desktop;
  const auto w = desktop.addWindow(4242, "", "  A title  ");
  desktop.setFacts(w, [](WindowFacts& f) {
    f.className.reset();
    f.programPath = "/opt/Slack/slack";
  });
  auto app = captureTargetApp(desktop, w);
  ASSERT_TRUE(app);
  EXPECT_EQ(app->name, "Slack");
  EXPECT_EQ(app->exe, "slack");
  EXPECT_EQ(app->title, "A title");

  // With neither a class nor a program path, the name falls back to "this app" and exe is empty,
  // while the pid is still filled in. The 300 character title is cut to 200.
  desktop.setFacts(w, [](WindowFacts& f) {
    f.programPath.reset();
    f.title = std::string(300, 'x');
  });
  app = captureTargetApp(desktop, w);
  ASSERT_TRUE(app);
  EXPECT_EQ(app->name, "this app");
  EXPECT_EQ(app->exe, std::nullopt);
  EXPECT_EQ(app->pid, 4242u);
  EXPECT_EQ(app->title->size(), 200u);
  EXPECT_EQ(captureTargetApp(desktop, 0), std::nullopt);
}

TEST(SwitchBack, RestoresAMinimisedTarget) {
  FakeDesktop desktop;
  const auto w = desktop.addWindow(4242, "Notes", "n");
  auto app = captureTargetApp(desktop, w);
  // Minimised only after the capture, so switching back has to look at the window's present state
  // and restore it before bringing it to the front.
  desktop.setFacts(w, [](WindowFacts& f) { f.minimized = true; });
  EXPECT_TRUE(switchBackToTarget(desktop, *app));
  EXPECT_FALSE(desktop.describe(w).minimized);
  EXPECT_EQ(desktop.foregroundWindow(), w);
}

}  // namespace
}  // namespace obelin::quick::typing
