// Agent sessions: requests, account creation, account context, notes, and
// the commit step that lets revocation, expiry and lock win.

#include "sessions.h"

#include <gtest/gtest.h>

#include "agent_harness.h"
#include "browser_link_check.h"

namespace obelin::agent {
namespace {

using namespace testing;

const json kSessionRequest{{"goal", "Create an account at the shop"},
                           {"reason", "The user wants to order"},
                           {"identity", "Work"},
                           {"sites", {"https://example.com/signup", "https://shop.example"}},
                           {"operations", {{"createAccounts", true}, {"writeNotes", true}}},
                           {"durationMinutes", 60}};

// The default handlers play a vault whose user allows the whole request. Two of them capture this
// to reach state and beforeCommit, so the harness has to stay at the address where it was built
// while calls run.
struct SessionHarness : Harness {
  explicit SessionHarness(bool fakePlatform = true) : Harness(fakePlatform) {
    vault.handlers["agentResolveIdentity"] = [](const json&) -> bridge::BridgeResult {
      return json{{"ok", true}, {"identityId", "identity-1"}, {"title", "Work"}};
    };
    userAllows(json{{"createAccounts", true}, {"writeNotes", true}}, 60);
    // The commit decides whether the login may be saved. finishSessionOperation runs before its
    // result is looked at, so a refused commit doesn't leave the operation counted as running
    // either.
    vault.handlers["agentCreateAccount"] = [this](const json& payload) -> bridge::BridgeResult {
      // At this point the operation has been admitted but not committed. A test that wants
      // revocation, expiry or a lock to race with a save puts it here.
      beforeCommit(payload["opId"]);
      auto committed = commitSessionOperation(state, payload["opId"], kAccount);
      finishSessionOperation(state, payload["opId"]);
      if (!committed) return std::unexpected(committed.error());
      return json{{"account", kAccount},
                  {"title", "example.com"},
                  {"origin", "https://example.com"},
                  {"username", "work@example.com"},
                  {"password", "Generated-Password-20"},
                  {"identity", {{"email", "work@example.com"}, {"firstName", "Ada"}}}};
    };
    // The same three steps as for account creation, so one beforeCommit hook serves both kinds of
    // write. The answer carries "v2", which lets a test tell the vault's new version from the "v1"
    // it sent.
    vault.handlers["agentWriteNote"] = [this](const json& payload) -> bridge::BridgeResult {
      beforeCommit(payload["opId"]);
      auto committed = commitSessionOperation(state, payload["opId"], kAccount);
      finishSessionOperation(state, payload["opId"]);
      if (!committed) return std::unexpected(committed.error());
      return json{{"account", kAccount}, {"version", "v2"}, {"title", "Shop"}};
    };
  }
  // Replaces the approval handler, so it must be called before open(). Both arguments are captured
  // by value because the handler runs long after this method has returned.
  void userAllows(json operations, int minutes) {
    vault.handlers["agentApproveSession"] = [operations,
                                             minutes](const json&) -> bridge::BridgeResult {
      return json{{"decision", "allow"}, {"operations", operations}, {"durationMinutes", minutes}};
    };
  }
  // Gives the new session's id. A request answered with a status such as "denied" has no sessionId
  // and yields an empty string, while an answer that is an error makes value() throw and fails the
  // test.
  std::string open(const json& request = kSessionRequest) {
    auto answer = call("request_session", request);
    return answer.value().value("sessionId", "");
  }
  // The default address shares its origin with the first requested site but not its path (/join
  // against /signup), so each default call also shows that the path plays no part in the site
  // check.
  ipc::Outcome create(const std::string& sessionId,
                      const std::string& url = "https://example.com/join") {
    return call("create_account", {{"sessionId", sessionId}, {"url", url}});
  }
  // Starts as a function that does nothing rather than as an empty one, since calling an empty
  // std::function throws.
  std::function<void(const std::string& opId)> beforeCommit = [](const std::string&) {};
};

TEST(SessionsOnThisSystem, EndUnavailableOrUnknown) {
  SessionHarness h(/*fakePlatform=*/false);
  // An unavailable browser link comes back as an ordinary answer with a status, not as an error,
  // and leaves no activity entry.
  EXPECT_EQ(h.call("request_session", kSessionRequest),
            json({{"status", "unavailable"}, {"message", kBrowserLinkUnavailable}}));
  EXPECT_TRUE(h.activity().empty());
  const json page{{"sessionId", "s_x"}, {"url", "https://example.com"}};
  EXPECT_EQ(h.call("account_context", page), std::unexpected(std::string(kUnknownSession)));
  EXPECT_EQ(h.call("create_account", page), std::unexpected(std::string(kUnknownSession)));
  EXPECT_EQ(h.call("write_note",
                   {{"sessionId", "s_x"}, {"itemId", "i"}, {"version", "v"}, {"text", "note"}}),
            std::unexpected(std::string(kUnknownSession)));
  EXPECT_EQ(h.call("end_session", {{"sessionId", "s_x"}}), json({{"ended", false}}));

  // The session id is still unknown, but now the vault refuses to name its account. The lock is
  // reported in place of the unknown session, so the agent is told what the user can do about it.
  h.vault.handlers["agentAccount"] = [](const json&) -> bridge::BridgeResult {
    return std::unexpected(std::string("Obelin is locked. Ask the user to unlock it."));
  };
  EXPECT_EQ(h.call("account_context", page), std::unexpected(std::string(kVaultLocked)));

  SessionHarness off(false);
  (void)off.state.setEnabled(false);
  // The empty request has none of the usual fields and still gets "disabled", so the switch is
  // consulted before missing fields matter. Unlike the unavailable link, this refusal is logged.
  EXPECT_EQ(off.call("request_session", json::object()),
            json({{"status", "disabled"}, {"message", kAgentSignInsOff}}));
  EXPECT_EQ(off.newest()["action"], "session");
  EXPECT_EQ(off.newest()["result"], "blocked: agent sign-ins are off");
}

TEST(SessionRequest, TheUserKeepsSomeOperationsForAShorterTime) {
  SessionHarness h;
  // What is granted is the overlap of request and approval. createAccounts is in both, readNotes
  // was only ticked and writeNotes was only requested, so just the first survives.
  h.userAllows(json{{"createAccounts", true}, {"readNotes", true}, {"writeNotes", false}}, 15);
  const ipc::Outcome answer = h.call("request_session", kSessionRequest);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ((*answer)["status"], "approved");
  EXPECT_TRUE((*answer)["sessionId"].get<std::string>().starts_with("s_"));
  EXPECT_EQ((*answer)["identity"], json({{"title", "Work"}}));
  EXPECT_EQ((*answer)["sites"], json({"https://example.com", "https://shop.example"}));
  // readNotes was not requested, so ticking it gives nothing.
  EXPECT_EQ((*answer)["operations"],
            json({{"createAccounts", true}, {"readNotes", false}, {"writeNotes", false}}));
  // The user's 15 minutes replace the requested 60: 15 × 60 = 900 seconds.
  EXPECT_EQ((*answer)["expiresInSeconds"], 900);
  EXPECT_EQ(h.newest()["result"], "allowed: create accounts for 15 min");
  // Comparing the whole list also proves that the user was asked to confirm once, not once for
  // each operation or site.
  EXPECT_EQ(h.platform.presenceReasons,
            std::vector<std::string>{"allow an AI agent to use your \"Work\" identity"});
  // The approval step is shown the agent's own wish of 60 minutes. The shorter time exists only in
  // its answer.
  const json approval = h.vault.sent("agentApproveSession").at(0);
  EXPECT_EQ(approval["identityTitle"], "Work");
  EXPECT_EQ(approval["durationMinutes"], 60);
  const json sessions = h.state.overview()["sessions"];
  ASSERT_EQ(sessions.size(), 1u);
  // The overview drops the scheme and joins the hosts into one string, whereas the agent's answer
  // keeps an array of origins.
  EXPECT_EQ(sessions[0]["sites"], "example.com, shop.example");
}

// Each case changes one thing in an otherwise approvable setup, so the refusal can only come from
// that change. The agent's answer and the logged reason are checked separately because some
// refusals aren't logged at all.
TEST(SessionRequest, RefusalsAndTheirReasons) {
  // Shared by two cases that reach it by different ways: the approval itself reports "cancelled",
  // or it reports "allow" after the vault has locked.
  const std::string dropped =
      "the request was cancelled, the vault locked, or the agent or browser disconnected";
  struct Case {
    const char* name;
    std::function<void(SessionHarness&)> setUp;
    ipc::Outcome answer;
    // No value means that the activity list must stay empty, not that the entry goes unchecked.
    std::optional<std::string> logged;
  };
  // Wraps the logged reason in the sentence the agent sees. For example, "denied" becomes "The
  // request wasn't allowed (denied)."
  const auto denied = [](const std::string& reason) -> ipc::Outcome {
    return json{{"status", "denied"}, {"message", "The request wasn't allowed (" + reason + ")."}};
  };
  const std::vector<Case> cases = {
      {"no such identity",
       [](SessionHarness& h) {
         h.vault.handlers["agentResolveIdentity"] = [](const json&) -> bridge::BridgeResult {
           return json{{"ok", false}, {"reason", "missing"}};
         };
       },
       json{{"status", "needs_identity"}, {"message", "Ask the user which identity to use."}},
       "blocked: identity name not found or not unique"},
      {"locked",
       [](SessionHarness& h) {
         // An empty account name counts as locked just as a failing handler does. For a session
         // request this is a status in the answer, not an error.
         h.vault.handlers["agentAccount"] = [](const json&) -> bridge::BridgeResult {
           return json{{"account", ""}};
         };
       },
       json{{"status", "locked"}, {"message", kVaultLocked}}, std::nullopt},
      {"no link", [](SessionHarness& h) { h.platform.linkVerified = false; },
       json{{"status", "unavailable"}, {"message", "link not verified"}}, std::nullopt},
      {"denied",
       [](SessionHarness& h) {
         h.vault.handlers["agentApproveSession"] = [](const json&) -> bridge::BridgeResult {
           return json{{"decision", "deny"}};
         };
       },
       denied("denied"), "denied"},
      {"cancelled",
       [](SessionHarness& h) {
         h.vault.handlers["agentApproveSession"] = [](const json&) -> bridge::BridgeResult {
           return json{{"decision", "cancelled"}};
         };
       },
       denied(dropped), dropped},
      {"locked while open",
       [](SessionHarness& h) {
         // The default handler is copied before its slot is overwritten. The wrapper locks the
         // vault and then still answers "allow", so the refusal has to come from a check made
         // after the approval returns.
         auto allow = h.vault.handlers["agentApproveSession"];
         h.vault.handlers["agentApproveSession"] = [&h, allow](const json& p) {
           reportVaultState(h.state, false);
           return allow(p);
         };
       },
       denied(dropped), dropped},
      {"presence refused", [](SessionHarness& h) { h.platform.presence = Presence::Refused; },
       denied("not confirmed with your password"), "not confirmed with your password"},
      {"identity renamed while confirming",
       [](SessionHarness& h) {
         h.platform.presence = Presence::Confirmed;
         // Handlers are copyable function objects, so the counter is shared through a pointer: a
         // plain captured value would be counted separately in each copy. The first lookup sees 0
         // and finds the identity; the second, made after the user confirmed, sees 1 and fails.
         auto count = std::make_shared<int>(0);
         h.vault.handlers["agentResolveIdentity"] = [count](const json&) -> bridge::BridgeResult {
           if ((*count)++ == 0)
             return json{{"ok", true}, {"identityId", "identity-1"}, {"title", "Work"}};
           return json{{"ok", false}};
         };
       },
       denied("the vault, account or identity changed while you were confirming"),
       "the vault, account or identity changed while you were confirming"},
  };
  for (const Case& c : cases) {
    // A fresh harness for each case keeps replaced handlers, activity entries and sessions from
    // leaking into the next one.
    SessionHarness h;
    c.setUp(h);
    EXPECT_EQ(h.call("request_session", kSessionRequest), c.answer) << c.name;
    if (c.logged) {
      EXPECT_EQ(h.newest()["result"], *c.logged) << c.name;
    } else {
      EXPECT_TRUE(h.activity().empty()) << c.name;
    }
    // Whatever the reason, a refused request must not leave a session behind, even when the user
    // had already allowed it.
    EXPECT_TRUE(h.state.overview()["sessions"].empty()) << c.name;
  }
}

TEST(CreateAccount, SavesThroughTheCommitStepThenFillsTheSignUpForm) {
  SessionHarness h;
  const std::string session = h.open();
  const ipc::Outcome answer = h.create(session);
  ASSERT_TRUE(answer) << answer.error();
  // The whole answer is compared, so a field added by mistake would fail here. It names the filled
  // fields but holds neither the username nor the generated password; the password appears only in
  // the call to the browser below.
  EXPECT_EQ(*answer, json({{"created", true},
                           {"item", {{"title", "example.com"}}},
                           {"where", "example.com"},
                           {"filled", {"email", "password"}},
                           {"message",
                            "Obelin saved the new login and filled the sign-up form. Review it and "
                            "submit it yourself. Obelin never accepts terms, payments, "
                            "subscriptions or sign-in challenges for you."}}));
  const json order = h.vault.sent("agentCreateAccount").at(0);
  EXPECT_EQ(order["identityId"], "identity-1");
  EXPECT_EQ(order["url"], "https://example.com/join");
  // The vault receives the session's origins together with the full address, so it has both at
  // hand when it saves.
  EXPECT_EQ(order["sites"], json({"https://example.com", "https://shop.example"}));
  const json fill = h.platform.browserCalls.at(0);
  EXPECT_EQ(fill["method"], "signupFill");
  EXPECT_EQ(fill["params"]["origin"], "https://example.com");
  EXPECT_EQ(fill["params"]["password"], "Generated-Password-20");
  EXPECT_EQ(h.newest()["result"], "saved and filled");
  EXPECT_EQ(h.newest()["item"], "example.com");
  // Nothing is left running: revocation has nothing to report.
  EXPECT_EQ(rt::blockOn(revokeAgentAccess(h.state, session)), json(true));
  EXPECT_EQ(h.newest()["result"], "session revoked by you");
}

TEST(CreateAccount, TheCommitCheckWinsAgainstRevocationExpiryAndLock) {
  // Each entry is run between admission and commit. The session lasts 60 minutes, or 3600 seconds,
  // so 3601 is the first whole second past its end. All four must lead to the same error,
  // whichever of them took the session away.
  const std::vector<
      std::pair<const char*, std::function<void(SessionHarness&, const std::string&)>>>
      meanwhile = {
          {"revoked",
           [](SessionHarness& h, const std::string& s) { (void)h.state.revokeSession(s); }},
          {"expired", [](SessionHarness& h,
                         const std::string&) { h.clock.advance(std::chrono::seconds(3601)); }},
          {"locked",
           [](SessionHarness& h, const std::string&) { reportVaultState(h.state, false); }},
          {"turned off",
           [](SessionHarness& h, const std::string&) { (void)h.state.setEnabled(false); }},
      };
  for (const auto& [name, happen] : meanwhile) {
    SessionHarness h;
    const std::string session = h.open();
    // Set only after open(), since the event needs the session id. Both the id and the event are
    // copied into the hook.
    h.beforeCommit = [&h, session, happen = happen](const std::string&) { happen(h, session); };
    EXPECT_EQ(h.create(session), std::unexpected(std::string(kCommitFailed))) << name;
    EXPECT_EQ(h.newest()["result"], "failed: " + std::string(kCommitFailed)) << name;
    // The form is filled only after a successful commit, so a lost race must not reach the browser
    // at all.
    EXPECT_TRUE(h.platform.browserCalls.empty()) << name;
  }
}

// In all these cases the vault has already committed the login, so the error must say that it
// exists. Otherwise the agent could try again and create a second one. The texts also separate a
// form that surely stayed empty from one whose state is unknown.
TEST(CreateAccount, FillOutcomesAfterTheLoginWasSaved) {
  struct Case {
    const char* name;
    std::function<void(SessionHarness&, const std::string& session)> setUp;
    std::string error;
    std::string logged;
  };
  const std::vector<Case> cases = {
      {"session ended after saving",
       [](SessionHarness& h, const std::string& s) {
         // Wraps the default handler so that the commit succeeds first and the session ends just
         // afterwards. The 1 is the connection that owns the session; as the last test shows,
         // another connection couldn't end it.
         auto create = h.vault.handlers["agentCreateAccount"];
         h.vault.handlers["agentCreateAccount"] = [&h, s, create](const json& p) {
           auto saved = create(p);
           (void)h.state.endSession(s, 1);
           return saved;
         };
       },
       "The session ended before Obelin filled the form. The new login was saved in Obelin; "
       "nothing was filled.",
       "saved, not filled: the session ended"},
      {"extension silent",
       [](SessionHarness& h, const std::string&) {
         // A timeout proves nothing about the form, so both texts leave the fill open.
         h.platform.browserAnswer = std::unexpected(std::string("timed out"));
       },
       "The browser extension didn't answer in time. Obelin can't tell whether the form was "
       "filled. (The new login \"example.com\" was saved in Obelin.)",
       "saved; the browser didn't confirm the fill (The browser extension didn't answer in "
       "time), so it may have filled the form"},
      {"extension too old",
       [](SessionHarness& h, const std::string&) {
         // An extension that doesn't know the method can't have acted on it, so here the log may
         // say firmly "not filled".
         h.platform.browserAnswer = std::unexpected(std::string("unknown method signupFill"));
       },
       "The Obelin browser extension is too old to create accounts. Update it and try again. "
       "(The new login \"example.com\" was saved in Obelin.)",
       "saved, not filled: The Obelin browser extension is too old to create accounts. Update "
       "it and try again."},
  };
  for (const Case& c : cases) {
    SessionHarness h;
    const std::string session = h.open();
    c.setUp(h, session);
    EXPECT_EQ(h.create(session), std::unexpected(c.error)) << c.name;
    EXPECT_EQ(h.newest()["result"], c.logged) << c.name;
  }

  // A fill the browser never confirmed is named when the session is revoked.
  SessionHarness h;
  const std::string session = h.open();
  // A lost connection leaves the fill in doubt, like a timeout. The operation therefore stays on
  // the session's account as sent but unconfirmed.
  h.platform.browserAnswer = std::unexpected(std::string("disconnected"));
  ASSERT_FALSE(h.create(session));
  // Revocation succeeds here too, but it answers with a warning text instead of true. A caller has
  // to handle both kinds of answer.
  EXPECT_EQ(rt::blockOn(revokeAgentAccess(h.state, session)),
            json("The session is revoked, and nothing new can start. But an account creation "
                 "(saving the new login or filling the sign-up form) was sent to the browser, "
                 "which never confirmed it, so it may still have happened. Check the website and "
                 "the item in Obelin."));
  // The count of running changes is 0 because the handler finished its operation before the fill
  // began; the 1 is the fill itself.
  EXPECT_EQ(h.newest()["result"],
            "session revoked by you; 0 change(s) still running, 1 sent but not confirmed");
}

TEST(SessionCheck, RefusesWhatTheSessionDoesNotCover) {
  SessionHarness h;
  h.userAllows(json{{"writeNotes", true}}, 60);
  const std::string session = h.open();
  // This call breaks two rules, since the session allows only writeNotes and the site isn't in its
  // list. The message is about the operation, which shows that the operation is checked before the
  // site.
  EXPECT_EQ(h.create(session, "https://elsewhere.example/join"),
            std::unexpected(std::string("The user didn't allow that in this session.")));
  // This session does allow account creation, so the same host now fails on the site alone. The
  // port belongs to the site and is named in the message.
  SessionHarness g;
  const std::string other = g.open();
  EXPECT_EQ(
      g.create(other, "https://elsewhere.example:8443/join"),
      std::unexpected(std::string("elsewhere.example:8443 isn't one of this session's websites.")));
  // The refusal above did no harm to the session: a covered address still works in it.
  EXPECT_EQ(g.create(other, "https://example.com/join").has_value(), true);
  // A live session used from connection 2 gets the same error as an id that never existed, so the
  // answer doesn't reveal that the session belongs to another connection.
  EXPECT_EQ(g.call("create_account", {{"sessionId", other}, {"url", "https://example.com"}}, 2),
            std::unexpected(std::string(kUnknownSession)));
  // The vault stays unlocked but now names another account. A session is tied to the account it
  // was approved under and can't carry over to a new one.
  g.vault.handlers["agentAccount"] = [](const json&) -> bridge::BridgeResult {
    return json{{"account", "https://sync.example|someone@else.example"}};
  };
  EXPECT_EQ(g.create(other),
            std::unexpected(std::string(
                "Obelin is now unlocked for a different account, so this session has ended.")));
}

TEST(AccountContext, ShapesAtMostTwentyAccounts) {
  SessionHarness h;
  h.userAllows(json{{"readNotes", true}}, 60);
  json request = kSessionRequest;
  // The shared request doesn't ask for readNotes, and the user's tick alone grants nothing, so the
  // request has to be changed as well.
  request["operations"] = {{"readNotes", true}};
  const std::string session = h.open(request);
  json accounts = json::array();
  // Each field tests one rule on the way out: 25 accounts exceed the limit of 20, the version is a
  // number instead of text, the title ends in an invisible zero-width space, and 4100 characters
  // of notes exceed 4000.
  for (int i = 0; i < 25; ++i)
    accounts.push_back({{"itemId", "item-" + std::to_string(i)},
                        {"version", 5},
                        {"title", "Shop\u200b"},
                        {"site", "shop.example"},
                        {"accountEmail", "me@shop.example"},
                        {"automationNotes", std::string(4100, 'n')}});
  h.vault.handlers["agentReadContext"] = [&accounts](const json&) -> bridge::BridgeResult {
    return json{{"account", kAccount}, {"accounts", accounts}};
  };
  const ipc::Outcome answer =
      h.call("account_context", {{"sessionId", session}, {"url", "https://shop.example/cart"}});
  ASSERT_TRUE(answer) << answer.error();
  ASSERT_EQ((*answer)["accounts"].size(), 20u);
  const json first = (*answer)["accounts"][0];
  // A version of the wrong type turns into empty text rather than failing the whole answer, so one
  // odd entry can't hide the other accounts.
  EXPECT_EQ(first["version"], "");
  EXPECT_EQ(first["title"], "Shop");
  EXPECT_EQ(first["automationNotes"].get<std::string>().size(), 4000u);
  EXPECT_TRUE((*answer)["notice"].get<std::string>().starts_with("Automation notes are context"));
  // The log counts the accounts that were handed over, 20, not the 25 that the vault returned.
  EXPECT_EQ(h.newest()["result"], "20 items");
  EXPECT_EQ(h.newest()["target"], "shop.example");

  // An answer for another account means the session is no use.
  h.vault.handlers["agentReadContext"] = [](const json&) -> bridge::BridgeResult {
    return json{{"account", "other"}, {"accounts", json::array()}};
  };
  EXPECT_EQ(h.call("account_context", {{"sessionId", session}, {"url", "https://shop.example"}}),
            std::unexpected(std::string(kUnknownSession)));
}

TEST(WriteNote, SavesThroughTheCommitStep) {
  SessionHarness h;
  const std::string session = h.open();
  const json note{
      {"sessionId", session}, {"itemId", "item-1"}, {"version", "v1"}, {"text", "Uses SSO"}};
  // The agent gets "v2" from the vault's answer, not the "v1" it sent, and would need the new
  // value for a further write.
  EXPECT_EQ(h.call("write_note", note),
            json({{"saved", true}, {"version", "v2"}, {"sessionEnded", false}}));
  const json sent = h.vault.sent("agentWriteNote").at(0);
  EXPECT_EQ(sent["client"], "Claude");
  EXPECT_EQ(sent["text"], "Uses SSO");
  EXPECT_EQ(h.newest()["result"], "note saved");
  EXPECT_EQ(h.newest()["item"], "Shop");

  // The lock lands after the first call was admitted, so that call fails at the commit. The second
  // is turned away at the start because the lock has already ended the session, hence the two
  // different errors.
  h.beforeCommit = [&h, session](const std::string&) { reportVaultState(h.state, false); };
  EXPECT_EQ(h.call("write_note", note), std::unexpected(std::string(kCommitFailed)));
  EXPECT_EQ(h.call("write_note", note), std::unexpected(std::string(kUnknownSession)));
}

TEST(WriteNote, AnEveryHttpsSessionPassesTheSiteStep) {
  SessionHarness h;
  json request = kSessionRequest;
  // Here sites is a single word instead of an array. It has to reach the vault in the same form,
  // since a note request names an item and no address.
  request["sites"] = "all-https";
  const std::string session = h.open(request);
  EXPECT_EQ(h.call("write_note",
                   {{"sessionId", session}, {"itemId", "i"}, {"version", "v"}, {"text", "note"}})
                .value()["saved"],
            true);
  EXPECT_EQ(h.vault.sent("agentWriteNote").at(0)["sites"], "all-https");
}

TEST(EndSession, OnlyItsConnectionEndsItAndADisconnectDropsIt) {
  SessionHarness h;
  const std::string session = h.open();
  // Another connection is told false and changes nothing: the owner's call on the next line still
  // finds the session and ends it.
  EXPECT_EQ(h.call("end_session", {{"sessionId", session}}, 2), json({{"ended", false}}));
  EXPECT_EQ(h.call("end_session", {{"sessionId", session}}), json({{"ended", true}}));
  EXPECT_EQ(h.newest()["result"], "ended by the agent");
  EXPECT_EQ(h.newest()["target"], "example.com, shop.example");

  const std::string again = h.open();
  h.state.connectionsChanged({1, 2}, {});  // the browser link the session fills through went away
  EXPECT_TRUE(h.state.overview()["sessions"].empty());
  EXPECT_EQ(h.create(again), std::unexpected(std::string(kUnknownSession)));
}

}  // namespace
}  // namespace obelin::agent
