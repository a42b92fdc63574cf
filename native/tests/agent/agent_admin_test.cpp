// The agent state and the vault window's commands for it: the saved setting,
// the activity log, lock and turn-off, revocation and the commit check.

#include "agent_admin.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <future>
#include <thread>

#include "agent_fakes.h"

namespace obelin::agent {
namespace {

using namespace testing;
using namespace std::chrono_literals;

// An agent state wired to fakes, with agents 1 and 2 and browser link 7 connected. The fakes are
// declared before the state, so they are destroyed after it and the pointers it holds stay valid
// throughout its life.
struct Fixture {
  // Connections are reported last, once the events, platform, clock and data directory are in
  // place.
  Fixture(bool enabled = true) : state(enabled) {
    state.setEvents(&events);
    state.setPlatform(&platform);
    state.setClock(clock.clock());
    state.setDataDirectoryLookup(dir.env());
    state.connectionsChanged({1, 2}, {7});
  }
  json activity() { return state.overview()["activity"]; }

  TempDir dir;
  ManualClock clock;
  RecordingEvents events;
  FakePlatform platform;
  AgentState state;
};

// A site grant with 300 seconds to run, measured from the real steady clock. Tests that care about
// the end of a grant set expiry themselves from the state's clock.
Grant grantFor(std::uint64_t connection, std::string id = newId("g_"), bool once = true) {
  Grant grant;
  grant.id = std::move(id);
  grant.client = "Claude";
  grant.connection = connection;
  grant.itemId = "item-1";
  grant.itemTitle = "Example";
  grant.target.site = SiteTarget{"https://example.com/login", "example.com"};
  grant.once = once;
  // The millisecond times shown in the overview are left alone here; this expiry is the one that
  // decides whether the grant is live.
  grant.expiry = std::chrono::steady_clock::now() + 300s;
  return grant;
}

// Takes the fixture because the end time is read from the state's own clock, which a test can
// move. The session lasts 60 minutes, so advancing by 3601 seconds ends it.
Session sessionFor(Fixture& f, std::uint64_t connection, std::string id = newId("s_")) {
  Session session;
  session.id = std::move(id);
  session.connection = connection;
  session.client = "Claude";
  session.identityTitle = "Work";
  session.origins = {"https://example.com", "https://shop.example"};
  // The three flags switch single operations; the overview test shows that the middle one stands
  // for reading notes.
  session.operations = {true, true, true};
  // Server and user joined by a bar. The commit check compares this whole string with the account
  // the vault reports.
  session.account = "https://sync.example|me@example.com";
  session.expiry = f.state.steadyNow() + 60min;
  return session;
}

// The file is read strictly: a string, a number, an array or broken text leaves sign-ins off,
// while unknown extra keys do no harm.
TEST(AgentSettingsFile, OnlyABooleanTrueTurnsSignInsOn) {
  const std::vector<std::pair<std::optional<std::string>, bool>> cases = {
      {std::nullopt, false},
      {"{\"enabled\":true}", true},
      {"{\"enabled\":false}", false},
      {"{\"enabled\":\"yes\"}", false},
      {"{\"enabled\":1}", false},
      {"[true]", false},
      {"not json", false},
      {"{\"enabled\":true,\"other\":3}", true},
  };
  for (const auto& [text, expected] : cases) {
    TempDir dir;
    // Without text no file is written, which is the state of a first start.
    if (text) std::ofstream(dir.path / "agents.json") << *text;
    EXPECT_EQ(readAgentSignInsEnabled(dir.path), expected) << text.value_or("(missing)");
  }
}

// Checks the saved file byte for byte, then its mode, and then reads it back through the start-up
// path.
TEST(AgentSettingsFile, TurningOnWritesACompactOwnerOnlyFileThatSurvivesARestart) {
  Fixture f(false);
  EXPECT_EQ(rt::blockOn(setAgentSignIns(f.state, true)), json(nullptr));
  const auto file = f.dir.path / "agents.json";
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "{\"enabled\":true}");
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // The mask keeps only the permission bits; 0600 is read and write for the owner and nothing for
  // others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // The temporary file must not remain after a successful save.
  EXPECT_FALSE(std::filesystem::exists(f.dir.path / "agents.json.tmp"));
  // Loads from disk through the directory lookup, as a new process would, and not from the state
  // that was just changed.
  EXPECT_TRUE(AgentState::loadEnabled(f.dir.env()));
  EXPECT_TRUE(f.state.enabled());
  EXPECT_EQ(f.activity()[0]["result"], "agent sign-ins turned on");
  // The entry is credited to the user, because the change came from the vault window and not from
  // an agent.
  EXPECT_EQ(f.activity()[0]["client"], "You");
  EXPECT_EQ(f.events.changes, 1);
}

// Saving comes before switching. If the write fails, the running state keeps its old value and
// still agrees with the file on disk.
TEST(AgentSettingsFile, AFailedWriteChangesNothing) {
  Fixture f(true);
  // A directory where the temporary file would go makes the write fail.
  std::filesystem::create_directory(f.dir.path / "agents.json.tmp");
  auto answer = rt::blockOn(setAgentSignIns(f.state, false));
  ASSERT_FALSE(answer);
  EXPECT_TRUE(answer.error().starts_with("Couldn't save the setting: ")) << answer.error();
  EXPECT_TRUE(f.state.enabled());
  // Nothing changed, so nothing is logged either.
  EXPECT_TRUE(f.activity().empty());
}

TEST(AgentActivity, KeepsTheNewest200NewestFirst) {
  Fixture f;
  // 201 entries, numbered 0 to 200, are one more than the log holds, so entry 0 drops out and 1
  // becomes the oldest.
  for (int i = 0; i < 201; ++i) f.state.log("Claude", "fill", std::nullopt, "x", std::to_string(i));
  const json activity = f.activity();
  ASSERT_EQ(activity.size(), 200u);
  EXPECT_EQ(activity.front()["result"], "200");
  EXPECT_EQ(activity.back()["result"], "1");
  // An entry without an item shows null and does not leave the key out.
  EXPECT_EQ(activity.front()["item"], json(nullptr));
  // The test never advances the clock, yet the newest time must be strictly later than the oldest.
  EXPECT_GT(activity.front()["atMs"].get<std::int64_t>(),
            activity.back()["atMs"].get<std::int64_t>());
}

// A lock ends grants and sessions together and logs one line with their sum. If there was nothing
// to end, it stays quiet.
TEST(AgentVaultLock, DropsEverythingAndCountsIt) {
  struct Case {
    int grants;
    int sessions;
    std::optional<std::string> logged;
  };
  // Sessions are counted as grants: 2 grants and 1 session make "3 grants". A single one uses the
  // singular, and zero logs nothing.
  const std::vector<Case> cases = {{2, 1, "vault locked: 3 grants dropped"},
                                   {1, 0, "vault locked: 1 grant dropped"},
                                   {0, 0, std::nullopt}};
  for (const Case& c : cases) {
    Fixture f;
    for (int i = 0; i < c.grants; ++i) f.state.addGrant(grantFor(1));
    for (int i = 0; i < c.sessions; ++i) f.state.addSession(sessionFor(f, 1));
    // Taken before the lock so that the rise can be seen afterwards.
    const auto generation = f.state.lockGeneration();
    reportVaultState(f.state, false);
    const json overview = f.state.overview();
    EXPECT_TRUE(overview["grants"].empty());
    EXPECT_TRUE(overview["sessions"].empty());
    // The generation rises in the empty case too, so work begun before a lock can tell that one
    // happened even if nothing was dropped.
    EXPECT_GT(f.state.lockGeneration(), generation);
    if (c.logged) {
      ASSERT_EQ(overview["activity"].size(), 1u);
      EXPECT_EQ(overview["activity"][0]["result"], *c.logged);
      EXPECT_EQ(overview["activity"][0]["client"], "Obelin");
      EXPECT_EQ(overview["activity"][0]["action"], "lock");
      // One event covers the whole lock, however many grants and sessions went.
      EXPECT_EQ(f.events.changes, 1);
    } else {
      EXPECT_TRUE(overview["activity"].empty());
      EXPECT_EQ(f.events.changes, 0);
    }
  }
  Fixture unlocking;
  unlocking.state.addGrant(grantFor(1));
  // Reporting the vault as unlocked must leave existing grants alone.
  reportVaultState(unlocking.state, true);
  EXPECT_EQ(unlocking.state.overview()["grants"].size(), 1u);
}

// Turning off has three things to end: grants, sessions and the approval still on screen, which
// the vault window is told to cancel by its id.
TEST(AgentSignIns, TurningOffDropsEverythingAndCancelsTheOpenApproval) {
  Fixture f;
  f.state.addGrant(grantFor(1));
  f.state.addSession(sessionFor(f, 1));
  ASSERT_TRUE(f.state.openApproval({"a_1", 1, "Claude", std::nullopt, std::nullopt}));
  EXPECT_EQ(rt::blockOn(setAgentSignIns(f.state, false)), json(nullptr));
  EXPECT_EQ(f.events.cancelled, std::vector<std::string>{"a_1"});
  const json overview = f.state.overview();
  EXPECT_TRUE(overview["grants"].empty());
  EXPECT_TRUE(overview["sessions"].empty());
  // Index 0 is the newest entry, so the switch itself is what the log shows last.
  EXPECT_EQ(overview["activity"][0]["result"], "agent sign-ins turned off");
}

TEST(AgentRevoke, GrantsAndSessionsByIdUnknownIdsChangeNothing) {
  Fixture f;
  f.state.addGrant(grantFor(1, "g_1"));
  f.state.addSession(sessionFor(f, 1, "s_1"));
  // An unknown id is answered with false, not with an error, and leaves neither a log line nor a
  // change event.
  EXPECT_EQ(rt::blockOn(revokeAgentAccess(f.state, "nope")), json(false));
  EXPECT_TRUE(f.activity().empty());
  EXPECT_EQ(f.events.changes, 0);

  EXPECT_EQ(rt::blockOn(revokeAgentAccess(f.state, "g_1")), json(true));
  EXPECT_EQ(f.activity()[0]["result"], "revoked by you");
  EXPECT_EQ(f.activity()[0]["target"], "example.com");
  // The same command takes session ids; the kind of access is found by looking the id up.
  EXPECT_EQ(rt::blockOn(revokeAgentAccess(f.state, "s_1")), json(true));
  EXPECT_EQ(f.activity()[0]["result"], "session revoked by you");
  // The session's origins are shown as bare hosts, joined by a comma.
  EXPECT_EQ(f.activity()[0]["target"], "example.com, shop.example");
  EXPECT_TRUE(f.state.overview()["sessions"].empty());
}

// A revoked session may still have a change under way. The answer has to wait until that change
// ends, so the user is not told it is over too early.
TEST(AgentRevoke, WaitsForARunningChangeBeforeAnswering) {
  Fixture f;
  f.state.addSession(sessionFor(f, 1, "s_1"));
  const std::string op = f.state.registerOperation("s_1", 1, OperationKind::WriteNotes);
  // Runs on a second thread because the call blocks until the operation finishes, and this thread
  // is the one that finishes it.
  auto revoked = std::async(std::launch::async,
                            [&] { return rt::blockOn(revokeAgentAccess(f.state, "s_1")); });
  // The revocation waits on the operation's notification, not on a clock.
  while (!f.state.overview()["sessions"].empty()) std::this_thread::yield();
  // The session has already left the overview, but the answer is still held back by the running
  // operation.
  EXPECT_EQ(revoked.wait_for(50ms), std::future_status::timeout);
  // The session is gone, so the vault's commit fails; it reports done anyway.
  EXPECT_EQ(commitSessionOperation(f.state, op, "https://sync.example|me@example.com"),
            std::unexpected(std::string(kCommitFailed)));
  // Marks the operation as done, even though its commit was refused, and so lets the waiting
  // revocation answer.
  finishSessionOperation(f.state, op);
  EXPECT_EQ(revoked.get(), json(true));
  EXPECT_EQ(f.activity()[0]["result"], "session revoked by you");
}

// Keeps two kinds of leftover apart: a change that has not ended when the wait runs out, and one
// that ended without the browser confirming it.
TEST(AgentRevoke, ReportsChangesStillRunningOrNeverConfirmed) {
  Fixture f;
  f.state.addSession(sessionFor(f, 1, "s_1"));
  const std::string running = f.state.registerOperation("s_1", 1, OperationKind::WriteNotes);
  const std::string sent = f.state.registerOperation("s_1", 1, OperationKind::CreateAccount);
  // Marked before it is ended, so the operation stops running but is remembered as sent and not
  // confirmed.
  f.state.markUnconfirmed(sent);
  f.state.operationDone(sent);
  auto revoked = f.state.revokeSession("s_1");
  ASSERT_TRUE(revoked);
  // revokeSession hands back what the wait needs. 10 ms is enough, because one operation is
  // deliberately left running.
  const UnfinishedChanges left = f.state.waitForOperations(revoked->second, 10ms);
  EXPECT_EQ(left.summary(), "1 change(s) still running, 1 sent but not confirmed");
  // The long form names each change by its kind. Its 30 seconds are fixed wording and not the 10
  // ms waited here.
  EXPECT_EQ(left.clauses(),
            "saving automation notes was still under way after 30 seconds and may still finish; "
            "and an account creation (saving the new login or filling the sign-up form) was sent "
            "to the browser, which never confirmed it, so it may still have happened");
  EXPECT_EQ(UnfinishedChanges{}.summary(), "nothing was still running");
  // Ends the operation that was left running on purpose, before the fixture goes away.
  finishSessionOperation(f.state, running);
}

// An operation is registered while its session is good, then something happens, and only then does
// the vault ask to commit. The check must look at the session as it is at that moment.
TEST(AgentCommit, TheCommitCheckRefusesEveryEndedSession) {
  const std::string account = "https://sync.example|me@example.com";
  struct Case {
    const char* name;
    // Runs between registering the operation and committing it, which is the gap the check has to
    // cover.
    std::function<void(Fixture&, const std::string& op)> meanwhile;
    std::string account;
    bool commits;
  };
  const std::vector<Case> cases = {
      {"nothing happened", [](Fixture&, const std::string&) {}, account, true},
      {"revoked", [](Fixture& f, const std::string&) { (void)f.state.revokeSession("s_1"); },
       account, false},
      {"expired", [](Fixture& f, const std::string&) { f.clock.advance(3601s); }, account, false},
      {"vault locked", [](Fixture& f, const std::string&) { reportVaultState(f.state, false); },
       account, false},
      {"sign-ins off", [](Fixture& f, const std::string&) { (void)f.state.setEnabled(false); },
       account, false},
      {"agent gone", [](Fixture& f, const std::string&) { f.state.connectionsChanged({2}, {7}); },
       account, false},
      {"other account", [](Fixture&, const std::string&) {}, "https://sync.example|you@x.y", false},
      {"committed twice",
       [&](Fixture& f, const std::string& op) {
         // The first commit succeeds here, so the one in the loop is the second for the same
         // operation and must be refused.
         ASSERT_TRUE(f.state.commitOperation(op, account));
       },
       account, false},
      {"already done", [](Fixture& f, const std::string& op) { f.state.operationDone(op); },
       account, false},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.state.addSession(sessionFor(f, 1, "s_1"));
    const std::string op = f.state.registerOperation("s_1", 1, OperationKind::CreateAccount);
    c.meanwhile(f, op);
    // Uses the row's account, which differs from the session's in only one row.
    const AdminResult result = commitSessionOperation(f.state, op, c.account);
    EXPECT_EQ(result.has_value(), c.commits) << c.name;
    if (!c.commits) {
      // The refusals share one message, so the caller is not told which condition failed.
      EXPECT_EQ(result.error(), kCommitFailed) << c.name;
    }
  }
  Fixture f;
  // An operation that was never registered gets the same refusal as one whose session has ended.
  EXPECT_EQ(commitSessionOperation(f.state, "op_missing", account),
            std::unexpected(std::string(kCommitFailed)));
}

TEST(AgentPeers, AGoneConnectionLosesItsGrantsSessionsAndOpenApproval) {
  Fixture f;
  f.state.addGrant(grantFor(1, "g_agent1"));
  f.state.addGrant(grantFor(2, "g_agent2"));
  Grant viaBrowser = grantFor(2, "g_browser");
  // This grant belongs to agent 2, which stays connected, but depends on browser link 7, which
  // does not.
  viaBrowser.browser = 7;
  f.state.addGrant(viaBrowser);
  f.state.addSession(sessionFor(f, 1, "s_1"));
  ASSERT_TRUE(f.state.openApproval({"a_1", 1, "Claude", std::nullopt, std::nullopt}));

  // Agent 1 and link 7 are both missing. That ends g_agent1, the session and the approval through
  // the agent, and g_browser through the link, leaving only g_agent2.
  f.state.connectionsChanged({2}, {});
  const json overview = f.state.overview();
  ASSERT_EQ(overview["grants"].size(), 1u);
  EXPECT_EQ(overview["grants"][0]["id"], "g_agent2");
  EXPECT_TRUE(overview["sessions"].empty());
  EXPECT_EQ(f.events.cancelled, std::vector<std::string>{"a_1"});
  // The whole clean-up raises a single change event.
  EXPECT_EQ(f.events.changes, 1);

  // The same lists again remove nothing, so the event count stays at 1.
  f.state.connectionsChanged({2}, {});
  EXPECT_EQ(f.events.changes, 1);
}

TEST(AgentOverview, ListsLiveGrantsAndSessionsInDisplayForm) {
  Fixture f;
  Grant app = grantFor(1, "g_app", false);
  // An app target with only its last name field set, so the overview has to show that one.
  app.target = Target{std::nullopt, AppTarget{std::nullopt, std::nullopt, "slack"}, "TEAM"};
  app.createdMs = 5;
  app.expiresMs = 900005;
  f.state.addGrant(app);
  Grant old = grantFor(1, "g_old");
  // Ends after 10 seconds on the state's clock. The later advance of 11 seconds takes it out of
  // the list, while the app grant stays.
  old.expiry = f.state.steadyNow() + 10s;
  f.state.addGrant(old);
  Session everywhere = sessionFor(f, 1, "s_all");
  // The origins are still filled in, but the flag wins and the overview shows the general wording
  // instead of the hosts.
  everywhere.allHttps = true;
  everywhere.operations = {false, true, false};
  f.state.addSession(everywhere);
  f.clock.advance(11s);

  const json overview = f.state.overview();
  // Compares the whole array, so it also proves that the item id, connection and team id are not
  // part of the display form.
  EXPECT_EQ(overview["grants"], json::array({{{"id", "g_app"},
                                              {"client", "Claude"},
                                              {"itemTitle", "Example"},
                                              {"target", "slack"},
                                              {"once", false},
                                              {"createdMs", 5},
                                              {"expiresMs", 900005}}}));
  ASSERT_EQ(overview["sessions"].size(), 1u);
  EXPECT_EQ(overview["sessions"][0]["sites"], "every https website");
  EXPECT_EQ(overview["sessions"][0]["operations"], json::array({"read notes"}));
}

TEST(AgentCheckApp, StoresTheDeveloperOfTheOpenAppRequest) {
  Fixture f;
  // No approval is open yet, so the id cannot match.
  EXPECT_EQ(checkApprovalApp(f.state, "a_none"),
            std::unexpected(std::string("That request is no longer open.")));
  Target site{SiteTarget{"https://example.com", "example.com"}, std::nullopt, std::nullopt};
  ASSERT_TRUE(f.state.openApproval({"a_site", 1, "Claude", site, std::nullopt}));
  EXPECT_EQ(checkApprovalApp(f.state, "a_site"),
            std::unexpected(std::string("That request isn't for an app.")));
  // The slot holds one approval at a time and must be freed before the app request can open.
  ASSERT_TRUE(f.state.closeApproval("a_site"));

  Target app{std::nullopt, AppTarget{std::nullopt, std::nullopt, "slack"}, std::nullopt};
  ASSERT_TRUE(f.state.openApproval({"a_app", 1, "Claude", app, std::nullopt}));
  EXPECT_EQ(checkApprovalApp(f.state, "a_app"), json({{"teamId", "TEAM123456"}}));
  // The developer was stored in the open approval as well as returned, so whoever closes the
  // approval gets it too.
  EXPECT_EQ(f.state.closeApproval("a_app")->teamId, "TEAM123456");

  // This state has no fake platform. The check then answers with a null team id and not with an
  // error.
  AgentState system(true);
  ASSERT_TRUE(system.openApproval({"a_app", 1, "Claude", app, std::nullopt}));
  EXPECT_EQ(checkApprovalApp(system, "a_app"), json({{"teamId", nullptr}}));
}

TEST(AgentSettings, ThisSystemOffersNeitherKindOfSignIn) {
  // No platform is set, so the settings describe what the real system can do, even with sign-ins
  // turned on.
  AgentState state(true);
  const json settings = agentSettings(state);
  EXPECT_EQ(settings["enabled"], true);
  EXPECT_EQ(settings["os"], "linux");
  EXPECT_EQ(settings["websites"], false);
  EXPECT_EQ(settings["apps"], false);
  EXPECT_EQ(settings["websitesUnavailable"],
            "Obelin can't verify the browser link on this system yet, so agents can't sign in to "
            "websites here.");
  EXPECT_EQ(settings["appsUnavailable"],
            "Obelin can't check who made an app on this system yet, so agents can't sign in to "
            "desktop apps here.");
  EXPECT_TRUE(std::filesystem::path(settings["exePath"].get<std::string>()).is_absolute());
}

}  // namespace
}  // namespace obelin::agent
