// Sign-in requests, grants, fills and releases: on this system (no target can
// be verified) and on a platform where the checks pass.

#include <gtest/gtest.h>

#include "agent_harness.h"
#include "app_block_list.h"
#include "browser_link_check.h"

namespace obelin::agent {
namespace {

using namespace testing;

// Builds the full answer object. The tests compare it whole, so an extra or missing field in a
// real answer fails too.
json statusMessage(const std::string& status, std::string_view message) {
  return {{"status", status}, {"message", message}};
}

// Runs the same requests with sign-ins off and then on, without the fake platform. The setting is
// judged before the platform, and each refusal has its own status and log text.
TEST(AccessOnThisSystem, RequestsEndAsDisabledOrUnavailableAndAreLogged) {
  Harness off(/*fakePlatform=*/false, /*enabled=*/false);
  const json disabled = statusMessage("disabled", kAgentSignInsOff);
  EXPECT_EQ(off.call("request_access", kSiteRequest), disabled);
  // The goal is a number and no target is given, yet the answer is still disabled: the setting is
  // checked before the request's content.
  EXPECT_EQ(off.call("request_access", json{{"goal", 3}}), disabled);
  EXPECT_EQ(off.activity().size(), 2u);
  EXPECT_EQ(off.newest()["result"], "blocked: agent sign-ins are off");
  EXPECT_EQ(off.newest()["client"], "Claude");
  // Two refused requests were logged, and each raised one change event.
  EXPECT_EQ(off.events.changes, 2);

  // With sign-ins on, a site request and an app request fail for different reasons, so each has
  // its own message.
  Harness on(/*fakePlatform=*/false);
  EXPECT_EQ(on.call("request_access", kSiteRequest),
            statusMessage("unavailable", kBrowserLinkUnavailable));
  EXPECT_EQ(on.newest()["result"], "blocked: not available on this system");
  EXPECT_EQ(on.newest()["target"], "example.com");
  EXPECT_EQ(on.call("request_access", kAppRequest),
            statusMessage("unavailable", kAppDeveloperUnavailable));
  EXPECT_EQ(on.newest()["target"], "Slack");

  json terminal = kAppRequest;
  terminal["app"] = {{"exe", "Bash"}};
  // A terminal is refused with an error rather than a status, and the capital B in the name does
  // not get it past the block list.
  EXPECT_EQ(on.call("request_access", terminal), std::unexpected(std::string(kBlockedAppMessage)));
  // Still the two entries from the site and app requests: the blocked app left no log line.
  EXPECT_EQ(on.activity().size(), 2u);
  // None of the three requests got as far as asking the user in the vault window.
  EXPECT_TRUE(on.vault.sent("agentApprove").empty());
}

// An unknown grant is an error for a fill but a normal answer for a release, which just reports
// that nothing was released.
TEST(AccessOnThisSystem, FillsAndReleasesFindNoGrant) {
  Harness h(/*fakePlatform=*/false);
  EXPECT_EQ(h.call("fill", {{"grantId", "g_0"}, {"target", "browser"}}),
            std::unexpected(std::string(kUnknownGrant)));
  EXPECT_EQ(h.call("release", {{"grantId", "g_0"}}), json({{"released", false}}));
  EXPECT_EQ(h.call("nonsense", json::object()),
            std::unexpected(std::string("unknown method nonsense")));
}

TEST(AccessRequest, AnAllowedSiteRequestLeavesAGrantBoundToTheConnection) {
  Harness h;
  // The timed decision gives a 900 second grant that is not used up by one fill; the once decision
  // is covered by the fill tests.
  h.userAnswers("timed");
  const ipc::Outcome answer = h.call("request_access", kSiteRequest);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ((*answer)["status"], "approved");
  EXPECT_TRUE((*answer)["grantId"].get<std::string>().starts_with("g_"));
  // The two characters of the prefix plus 32 more.
  EXPECT_EQ((*answer)["grantId"].get<std::string>().size(), 34u);
  EXPECT_EQ((*answer)["item"], json({{"title", "Example"}}));
  EXPECT_EQ((*answer)["target"], "browser");
  EXPECT_EQ((*answer)["once"], false);
  EXPECT_EQ((*answer)["expiresInSeconds"], 900);

  const json approval = h.vault.sent("agentApprove").at(0);
  // The approval has its own id with its own prefix, apart from the id of the grant that follows
  // from it.
  EXPECT_TRUE(approval["id"].get<std::string>().starts_with("a_"));
  EXPECT_EQ(approval["client"], "Claude");
  EXPECT_EQ(approval["target"]["kind"], "site");
  EXPECT_EQ(approval["target"]["host"], "example.com");
  // The leading space is part of the expected text. The prompt names the bare host, not the full
  // address of the request.
  EXPECT_EQ(h.platform.presenceReasons,
            std::vector<std::string>{" allow an AI agent to sign in to example.com"});
  EXPECT_EQ(h.events.forwards, 1);
  EXPECT_EQ(h.events.hides, 1);  // it was hidden before

  const json grants = h.state.overview()["grants"];
  ASSERT_EQ(grants.size(), 1u);
  // 900000 ms is the same 15 minutes that the answer gives as 900 seconds and the log gives in
  // words.
  EXPECT_EQ(grants[0]["expiresMs"].get<std::int64_t>() - grants[0]["createdMs"].get<std::int64_t>(),
            900000);
  EXPECT_EQ(h.newest()["result"], "allowed for 15 minutes");
  EXPECT_EQ(h.newest()["item"], "Example");
  // The approval slot is free again.
  EXPECT_EQ((*h.call("request_access", kSiteRequest))["status"], "approved");
}

// Each row breaks the request at a different point and lists the answer and the log line it must
// leave. The loop then checks that no grant exists and that the approval was closed on that path
// as well.
TEST(AccessRequest, EveryOtherDecisionEndsWithoutAGrant) {
  struct Case {
    const char* name;
    std::function<void(Harness&)> setUp;
    ipc::Outcome answer;
    std::string logged;
  };
  // Refusals by the user or by a check are statuses; only the vault's own failure comes back as an
  // error.
  const std::vector<Case> cases = {
      {"denied", [](Harness& h) { h.userAnswers("deny"); },
       statusMessage("denied", "The user denied this request."), "denied"},
      {"no item",
       [](Harness& h) {
         // An approval without an item id cannot name a login to grant, so it is treated like a
         // denial.
         h.vault.handlers["agentApprove"] = [](const json&) -> bridge::BridgeResult {
           return json{{"decision", "once"}};
         };
       },
       statusMessage("denied", "The user denied this request."), "denied"},
      {"cancelled", [](Harness& h) { h.userAnswers("cancelled"); },
       statusMessage("timeout", "The request was withdrawn before the user answered."),
       "cancelled"},
      {"presence refused",
       [](Harness& h) {
         // The user's yes is not enough by itself: the presence check that follows can still turn
         // the request down.
         h.userAnswers("once");
         h.platform.presence = Presence::Refused;
       },
       statusMessage("denied", "The request was denied: not confirmed with your password"),
       "denied: not confirmed with your password"},
      {"presence not asked",
       [](Harness& h) {
         h.userAnswers("once");
         // Not being able to ask ends the same way as a refusal, but with its own reason in the
         // answer and the log.
         h.platform.presence = Presence::CouldNotAsk;
       },
       statusMessage("denied", "The request was denied: Obelin couldn't ask you to confirm."),
       "denied: Obelin couldn't ask you to confirm."},
      {"link changed",
       [](Harness& h) {
         h.vault.handlers["agentApprove"] = [&h](const json&) -> bridge::BridgeResult {
           // The link number moves from 7 to 8 while the handler runs, that is, while the approval
           // is open. The approval was for the old link, so the yes no longer counts.
           h.platform.browserLink = 8;
           return json{{"decision", "once"}, {"itemId", "item-1"}};
         };
       },
       statusMessage(
           "denied",
           "The request was denied: The browser link changed while the request was open."),
       "denied: The browser link changed while the request was open."},
      {"turned off meanwhile",
       [](Harness& h) {
         // Sign-ins go off while the user is deciding. The setting is checked again after the
         // decision, so the returned yes gives disabled and no grant.
         h.vault.handlers["agentApprove"] = [&h](const json&) -> bridge::BridgeResult {
           (void)h.state.setEnabled(false);
           return json{{"decision", "once"}, {"itemId", "item-1"}};
         };
       },
       statusMessage("disabled", kAgentSignInsOff), "blocked: agent sign-ins were turned off"},
      {"vault error",
       [](Harness& h) {
         // The vault's error text reaches the agent unchanged, and the log puts "failed: " in
         // front of it.
         h.vault.handlers["agentApprove"] = [](const json&) -> bridge::BridgeResult {
           return std::unexpected(std::string("Obelin couldn't read that request"));
         };
       },
       std::unexpected(std::string("Obelin couldn't read that request")),
       "failed: Obelin couldn't read that request"},
  };
  for (const Case& c : cases) {
    // A fresh harness per row keeps one row's log lines and grants out of the next.
    Harness h;
    c.setUp(h);
    EXPECT_EQ(h.call("request_access", kSiteRequest), c.answer) << c.name;
    EXPECT_EQ(h.newest()["result"], c.logged) << c.name;
    EXPECT_TRUE(h.state.overview()["grants"].empty()) << c.name;
    // Closing by the id the vault was sent finds nothing, which shows the request had already
    // freed the approval slot itself.
    EXPECT_FALSE(h.state.closeApproval(h.vault.sent("agentApprove").at(0)["id"])) << c.name;
  }
}

// The slot is taken by connection 2 beforehand, so the limit holds across agents and not just
// within one connection.
TEST(AccessRequest, OnlyOneApprovalAtATime) {
  Harness h;
  ASSERT_TRUE(h.state.openApproval({"a_other", 2, "Other", std::nullopt, std::nullopt}));
  EXPECT_EQ(
      h.call("request_access", kSiteRequest),
      std::unexpected(std::string(
          "Obelin is already showing a sign-in request. Try again after the user answers it.")));
}

TEST(AccessRequest, AnAppNeedsItsVerifiedDeveloper) {
  Harness unverified;
  // With no developer on record, the user's yes ends in a denial, because the check is made again
  // after the decision.
  unverified.platform.team.reset();
  unverified.userAnswers("once");
  EXPECT_EQ(unverified.call("request_access", kAppRequest),
            statusMessage("denied",
                          "The request was denied: Obelin couldn't verify the app's developer when "
                          "you allowed it (it isn't running, or its developer couldn't be "
                          "verified)."));

  // The developer found by the window's check while the dialog is open counts.
  Harness late;
  late.platform.team.reset();
  late.vault.handlers["agentApprove"] = [&late](const json& payload) -> bridge::BridgeResult {
    // The developer is still unknown when the dialog opens, so the payload has no team id to show.
    EXPECT_FALSE(payload["target"].contains("teamId"));
    late.platform.team = "LATE000001";
    // This is the call the vault window makes while its dialog is open. It runs inside the handler
    // because the approval exists only until the handler's decision is processed.
    EXPECT_EQ(checkApprovalApp(late.state, payload["id"]), json({{"teamId", "LATE000001"}}));
    return json{{"decision", "once"}, {"itemId", "item-1"}, {"title", "Slack"}};
  };
  const ipc::Outcome answer = late.call("request_access", kAppRequest);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ((*answer)["target"], "app");
  // The prompt uses the app's lower-case name, not the title the vault returned with its decision.
  EXPECT_EQ(late.platform.presenceReasons,
            std::vector<std::string>{" allow an AI agent to sign in to slack"});
}

// A granted fill of example.com's login.
struct Granted : Harness {
  // Makes the request inside the constructor, so a test starts with a live grant. The user's
  // answer must be set before the call.
  explicit Granted(const json& request = kSiteRequest, std::string decision = "once") {
    userAnswers(std::move(decision));
    vaultHolds({{"title", "Example"},
                {"username", "me@example.com"},
                {"password", "hunter2-but-longer"},
                {"totp", nullptr},
                {"urls", {"https://example.com"}}});
    auto answer = call("request_access", request);
    // value() throws if the request failed, and a null id does not convert to a string, so a
    // broken setup stops the test here.
    grantId = answer.value()["grantId"];
  }
  // Connection 1 made the request and owns the grant; passing another number plays a different
  // agent trying to use it.
  ipc::Outcome fill(const std::string& target, const std::string& fields = "login",
                    std::uint64_t connection = 1) {
    return call("fill", {{"grantId", grantId}, {"target", target}, {"fields", fields}}, connection);
  }
  std::string grantId;
};

TEST(Fill, ABrowserFillSendsTheChosenValuesToTheVerifiedLinkAndUsesUpAOnceGrant) {
  Granted g;
  EXPECT_EQ(g.fill("browser"), json({{"filled", true}, {"where", "example.com"}}));
  // at(0) throws when nothing was sent, so a fill that never reached the browser fails here and
  // not on an empty value.
  const json sent = g.platform.browserCalls.at(0);
  EXPECT_EQ(sent["link"], 7);
  EXPECT_EQ(sent["method"], "fill");
  // The login's null one-time code arrives as an empty string, and submit is false because the
  // call did not ask for it.
  EXPECT_EQ(sent["params"], json({{"username", "me@example.com"},
                                  {"password", "hunter2-but-longer"},
                                  {"totp", ""},
                                  {"urls", {"https://example.com"}},
                                  {"submit", false}}));
  const json asked = g.vault.sent("credentials").at(0);
  EXPECT_EQ(
      asked,
      json({{"itemId", "item-1"}, {"agent", true}, {"url", "https://www.example.com/login"}}));
  EXPECT_EQ(g.newest()["action"], "fill");
  EXPECT_EQ(g.newest()["result"], "filled");
  // The first fill succeeded and used up the once grant, so the same id is now unknown.
  EXPECT_EQ(g.fill("browser"), std::unexpected(std::string(kUnknownGrant)));
}

// Each row makes one fill fail after a once grant was given. The loop checks the exact error, the
// log line and that the grant is still there for another try.
TEST(Fill, RefusalsNameTheProblemAndKeepTheGrant) {
  struct Case {
    const char* name;
    std::function<void(Granted&)> setUp;
    std::string target;
    std::string fields;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"app target", [](Granted&) {}, "app", "login",
       "This grant is for a website: use target \"browser\"."},
      {"no totp", [](Granted&) {}, "browser", "totp",
       "That login has no one-time code (TOTP) set up"},
      {"no username",
       [](Granted& g) {
         // Replaces the stored login with one that has no username key; a missing key is reported
         // the same way as a value never saved.
         g.vaultHolds({{"password", "x"}, {"urls", {"https://example.com"}}});
       },
       "browser", "username", "That login has no username saved"},
      {"empty login",
       [](Granted& g) {
         g.vaultHolds({{"urls", {"https://example.com"}}});
       },
       "browser", "login", "That login has no username or password saved"},
      {"no website",
       [](Granted& g) {
         // Neither address counts as a website: one is an app entry, despite its leading space and
         // capitals, and the other is empty.
         g.vaultHolds({{"password", "x"}, {"urls", {" APP:slack", ""}}});
       },
       "browser", "password",
       "This login has no website saved, so Obelin won't fill it in the browser"},
      {"link gone", [](Granted& g) { g.platform.linkVerified = false; }, "browser", "login",
       "link not verified"},
      {"extension silent",
       [](Granted& g) { g.platform.browserAnswer = std::unexpected(std::string("timed out")); },
       "browser", "login", "The browser extension didn't answer in time"},
      {"extension odd",
       [](Granted& g) {
         // A success that lacks the expected shape is reported as a failure, so the agent is not
         // told that something was filled.
         g.platform.browserAnswer = json{{"ok", true}};
       },
       "browser", "login", "The browser extension gave an unexpected answer"},
      {"extension refuses",
       [](Granted& g) { g.platform.browserAnswer = std::unexpected(std::string("Wrong site")); },
       "browser", "login", "Wrong site"},
  };
  for (const Case& c : cases) {
    Granted g;
    c.setUp(g);
    EXPECT_EQ(g.fill(c.target, c.fields), std::unexpected(c.error)) << c.name;
    // A wrong target is refused before the fill starts, so only fills are logged.
    const std::string logged = c.target == "app" ? "allowed once" : "failed: " + c.error;
    // For the app target the newest entry is still the approval's own "allowed once".
    EXPECT_EQ(g.newest()["result"], logged) << c.name;
    // A once-grant survives a failed fill.
    EXPECT_EQ(g.state.overview()["grants"].size(), 1u) << c.name;
  }
  Granted other;
  // The grant exists but belongs to connection 1, so connection 2 gets the same answer as for an
  // id that was never given out.
  EXPECT_EQ(other.fill("browser", "login", 2), std::unexpected(std::string(kUnknownGrant)));
}

TEST(Fill, GrantsExpire) {
  Granted g(kSiteRequest, "timed");
  // At 899 of 900 seconds the grant still works. Two more seconds bring it to 901, past its end.
  g.clock.advance(std::chrono::seconds(899));
  EXPECT_TRUE(g.fill("browser"));
  g.clock.advance(std::chrono::seconds(2));
  EXPECT_EQ(g.fill("browser"), std::unexpected(std::string(kUnknownGrant)));
  // An expired grant also leaves the overview, without having been revoked.
  EXPECT_TRUE(g.state.overview()["grants"].empty());
}

// An app grant for Slack, the app in front being its verified window.
struct AppGranted : Granted {
  // The grant comes first and the desktop is set up afterwards, since the front window matters
  // only when a fill runs. The fake window and the platform's front app share process number 4242
  // so that they match.
  AppGranted() : Granted(kAppRequest, "timed") {
    auto& desktop = platform.fakeDesktop;
    window = desktop.addWindow(4242, "slack", "Slack");
    desktop.setFront(window);
    platform.frontApp = 4242;
  }
  quick::typing::WindowHandle window = 0;
};

TEST(Fill, AnAppFillTypesThePlanWhileTheGrantHolds) {
  AppGranted g;
  EXPECT_EQ(g.fill("app"), json({{"filled", true}, {"where", "Slack"}}));
  // The plan is username, tab, password. No final Enter is typed.
  EXPECT_EQ(g.platform.fakeDesktop.typed(),
            (std::vector<std::string>{"text:me@example.com", "tab", "text:hunter2-but-longer"}));
  EXPECT_EQ(g.fill("browser"),
            std::unexpected(std::string("This grant is for a desktop app: use target \"app\".")));
}

TEST(Fill, RevokingTheGrantStopsTypingBetweenSteps) {
  AppGranted g;
  // The hook runs after a typed step, so the grant disappears between the username and the tab.
  g.platform.fakeDesktop.afterStep = [&g](const std::string&) {
    (void)g.state.revokeGrant(g.grantId);
  };
  EXPECT_EQ(g.fill("app"), std::unexpected(std::string(kUnknownGrant)));
  // Only the first step was typed: the grant is looked up again before each further step, and the
  // password was never sent.
  EXPECT_EQ(g.platform.fakeDesktop.typed(), std::vector<std::string>{"text:me@example.com"});
}

TEST(Fill, AppFillRefusals) {
  struct Case {
    const char* name;
    std::function<void(AppGranted&)> setUp;
    std::string error;
  };
  // Each row spoils one condition after the grant was given, so the fill itself has to notice it.
  const std::vector<Case> cases = {
      {"line break",
       [](AppGranted& g) {
         // The newline would act as a key press in the target window, so the fill is refused
         // instead of typing part of the password.
         g.vaultHolds({{"username", "me"}, {"password", "a\nb"}});
       },
       "That login's password contains a line break, tab or other control character, so Obelin "
       "won't fill it for an agent. The user can copy it instead."},
      {"other app in front", [](AppGranted& g) { g.platform.frontApp.reset(); },
       "Obelin can't verify the target app"},
      {"locked meanwhile", [](AppGranted& g) { reportVaultState(g.state, false); },
       std::string(kUnknownGrant)},
      {"typing crashed", [](AppGranted& g) { g.platform.fakeDesktop.throwOnType = true; },
       "Typing failed"},
      {"developer gone", [](AppGranted& g) { g.platform.team.reset(); }, "developer not verified"},
  };
  for (const Case& c : cases) {
    AppGranted g;
    c.setUp(g);
    // The row where typing throws also lands here: the exception is turned into an error answer
    // and does not leave the call.
    EXPECT_EQ(g.fill("app"), std::unexpected(c.error)) << c.name;
  }
}

TEST(Release, OnlyTheOwningConnectionReleases) {
  Granted g;
  // Another agent's release gets the same answer as an unknown id, and the grant stays in place.
  EXPECT_EQ(g.call("release", {{"grantId", g.grantId}}, 2), json({{"released", false}}));
  EXPECT_EQ(g.state.overview()["grants"].size(), 1u);
  EXPECT_EQ(g.call("release", {{"grantId", g.grantId}}), json({{"released", true}}));
  EXPECT_EQ(g.newest()["result"], "released");
  EXPECT_TRUE(g.state.overview()["grants"].empty());
}

TEST(Disconnection, AGoneAgentLosesItsGrant) {
  Granted g;
  // The lists name who is still connected. Agent 1 is missing from the first one, so its grant
  // goes, although browser link 7 remains.
  g.state.connectionsChanged({2}, {7});
  EXPECT_TRUE(g.state.overview()["grants"].empty());
  // Connection 1 being listed again does not bring the dropped grant back.
  g.state.connectionsChanged({1, 2}, {7});
  EXPECT_EQ(g.fill("browser"), std::unexpected(std::string(kUnknownGrant)));
}

}  // namespace
}  // namespace obelin::agent
