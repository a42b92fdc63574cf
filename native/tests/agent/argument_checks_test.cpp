// The desktop application's checks of agent arguments: order and exact texts.
#include "argument_checks.h"

#include <gtest/gtest.h>

#include <fstream>

#include "agent_state.h"
#include "app_block_list.h"
#include "test_desktop.h"

namespace obelin::agent {
namespace {

using nlohmann::json;

// Flattens a check to one comparable string. A refusal can be a plain error or a normal answer
// such as the "disabled" status; the "result " prefix keeps the two apart, so a test also pins
// which kind the agent gets.
template <class T>
std::string errorOf(const Checked<T>& checked) {
  if (checked) return "passed";
  const ipc::Outcome& answer = checked.error();
  return answer ? "result " + answer->dump() : answer.error();
}

// Passes as it stands, even without a scheme in `url`, so a case built from it fails only for what
// it changes.
const json kAccess = {{"goal", "Open a PR"}, {"reason", "Review"}, {"url", "github.com/login"}};

// A merge patch replaces plain values, merges nested objects and removes a key whose new value is
// null. So {"url", nullptr} tests a missing `url`, not a null one. The base is taken by value,
// which leaves the shared constants unchanged.
json with(json base, const json& changes) {
  base.merge_patch(changes);
  return base;
}

// The empty object breaks several rules at once and must report `goal` first, which pins the
// order. A goal of zero-width and ordinary spaces counts as blank. The blocked apps are written
// with capitals or outer spaces, so the block list has to match after trimming and lowercasing.
TEST(RequestAccessChecks, MessagesInOrder) {
  const std::pair<json, std::string> cases[] = {
      {json::object(), "`goal` is required: say what you're trying to do"},
      {with(kAccess, {{"goal", "\u200b \u200b"}}),
       "`goal` is required: say what you're trying to do"},
      {with(kAccess, {{"reason", 5}}), "`reason` is required: say why you need to sign in"},
      {with(kAccess, {{"url", "   "}}),
       "Say where to sign in: `url` for a website or `app` for a desktop app"},
      {with(kAccess, {{"app", {{"exe", "slack"}}}}),
       "Give either `url` (a website) or `app` (a desktop app), not both"},
      {with(kAccess, {{"url", std::string(2049, 'a')}}),
       "`url` must be a website address like https://example.com/login"},
      {with(kAccess, {{"url", "https://exa mple.com"}}), "`url` isn't a valid website address"},
      {with(kAccess, {{"url", "ftp://example.com"}}), "`url` must start with https:// or http://"},
      {with(kAccess, {{"url", "https://me:pw@example.com"}}),
       "`url` must not contain a username or password"},
      {with(kAccess, {{"url", nullptr}, {"app", "Slack"}}),
       "`app` needs `bundleId` (macOS, e.g. com.example.app) or `exe` (Windows, e.g. slack.exe). A "
       "name alone isn't enough."},
      {with(kAccess, {{"url", nullptr}, {"app", {{"name", "Slack"}}}}),
       "`app` needs `bundleId` (macOS, e.g. com.example.app) or `exe` (Windows, e.g. slack.exe). A "
       "name alone isn't enough."},
      {with(kAccess, {{"url", nullptr}, {"app", {{"exe", " Google-Chrome "}}}}),
       std::string(kBlockedAppMessage)},
      {with(kAccess, {{"url", nullptr}, {"app", {{"exe", "OBELIN"}}}}),
       std::string(kBlockedAppMessage)},
      {kAccess, "passed"},
      {with(kAccess, {{"url", nullptr}, {"app", {{"exe", "slack"}}}}), "passed"},
  };
  for (const auto& [args, expected] : cases) {
    // Prints the arguments on failure, since all cases share this one line.
    EXPECT_EQ(errorOf(checkRequestAccess(args, true)), expected) << args.dump();
  }
  // With sign-ins off, even empty arguments get the "disabled" answer, so here the setting is
  // checked before `goal`. It comes back as a normal result, not an error.
  EXPECT_EQ(errorOf(checkRequestAccess(json::object(), false)),
            "result " + json({{"status", "disabled"}, {"message", kAgentSignInsOff}}).dump());
}

TEST(RequestAccessChecks, TargetsAndKeywords) {
  const auto bare = checkRequestAccess(with(kAccess, {{"url", " intranet "}}), true);
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->site->host, "intranet");
  EXPECT_EQ(bare->site->url, "https://intranet/");
  const auto www = checkRequestAccess(with(kAccess, {{"url", "http://WWW.Example.com/a"}}), true);
  EXPECT_EQ(www->site->host, "example.com");

  // The text is split at commas, trimmed and stripped of empty parts. That leaves six words, of
  // which the first five are kept, so "c" is dropped.
  const auto words =
      checkRequestAccess(with(kAccess, {{"keywords", "acme, work,,  personal,a,b,c"}}), true);
  EXPECT_EQ(words->keywords, (std::vector<std::string>{"acme", "work", "personal", "a", "b"}));
  // Keywords are optional help, so bad ones don't refuse the request: the 3 is skipped in a list,
  // and a bare number gives an empty list.
  const auto listed = checkRequestAccess(with(kAccess, {{"keywords", {"x", 3, " y "}}}), true);
  EXPECT_EQ(listed->keywords, (std::vector<std::string>{"x", "y"}));
  EXPECT_TRUE(checkRequestAccess(with(kAccess, {{"keywords", 3}}), true)->keywords.empty());

  // An empty name counts as no name at all, while `exe` alone is enough to pass.
  const auto app = checkRequestAccess(
      with(kAccess, {{"url", nullptr}, {"app", {{"exe", "Slack"}, {"name", ""}}}}), true);
  EXPECT_EQ(app->app->exe, "slack");
  EXPECT_FALSE(app->app->name);
}

TEST(FillChecks, MessagesInOrderAndDefaults) {
  const json ok = {{"grantId", "g_1"}, {"target", "app"}};
  // A grant id of 101 characters gets the same message as a missing one, and `target` is
  // case-sensitive: "App" is refused.
  const std::pair<json, std::string> cases[] = {
      {{{"grantId", std::string(101, 'g')}, {"target", "app"}}, "`grantId` is required"},
      {{{"grantId", "g"}, {"target", "App"}}, "`target` must be \"browser\" or \"app\""},
      {with(ok, {{"fields", "otp"}}),
       "`fields` must be \"login\", \"username\", \"password\" or \"totp\""},
      {with(ok, {{"submit", "yes"}}), "`submit` must be true or false"},
  };
  for (const auto& [args, expected] : cases) {
    EXPECT_EQ(errorOf(checkFill(args, true)), expected) << args.dump();
  }
  // A `fields` value that isn't text falls back to "login", while an unknown word such as "otp"
  // above is an error. The null removes `submit`, which then defaults to false.
  const auto numberFields = checkFill(with(ok, {{"fields", 7}, {"submit", nullptr}}), true);
  EXPECT_EQ(numberFields->fields, "login");
  EXPECT_FALSE(numberFields->submit);
  // The setting is checked only after the arguments.
  EXPECT_EQ(errorOf(checkFill(ok, false)), kAgentSignInsOff);
  EXPECT_EQ(errorOf(checkFill(json::object(), false)), "`grantId` is required");
}

TEST(SessionChecks, MessagesInOrder) {
  // Leaves out `durationMinutes` on purpose, so the default can be checked below, and lists two
  // pages of one site to show that they merge.
  const json ok = {
      {"goal", "g"},
      {"reason", "r"},
      {"identity", "Work"},
      {"sites", {"https://a.example/x", "https://a.example/y", "https://b.example:8443"}},
      {"operations", {{"readNotes", true}}}};
  // The 21 sites are one address repeated, so the limit of 20 counts entries before duplicates are
  // merged. A site that isn't text is quoted back as JSON. "yes" doesn't turn an operation on, and
  // 60.0 is refused although 60 is allowed, because the duration must be a JSON integer.
  const std::pair<json, std::string> cases[] = {
      {with(ok, {{"reason", ""}}), "`reason` is required: say why you need it"},
      {with(ok, {{"identity", nullptr}}),
       "`identity` is required: the name of the Obelin identity the user told you to use (for "
       "example \"Work\"). Ask the user if they didn't say."},
      {with(ok, {{"sites", json::array()}}),
       "`sites` must be a list of https websites, or \"all-https\""},
      {with(ok, {{"sites", "all-http"}}),
       "`sites` must be a list of https websites, or \"all-https\""},
      {with(ok, {{"sites", json(std::vector<std::string>(21, "https://a.example"))}}),
       "At most 20 websites per session"},
      {with(ok, {{"sites", {"http://a.example"}}}), "Not an https website: \"http://a.example\""},
      {with(ok, {{"sites", {{{"u", 1}}}}}), "Not an https website: {\"u\":1}"},
      {with(ok, {{"operations", nullptr}}), "`operations` is required"},
      {with(ok, {{"operations", {{"readNotes", "yes"}}}}),
       "`operations` must turn on at least one of createAccounts, readNotes, writeNotes"},
      {with(ok, {{"durationMinutes", 30}}), "`durationMinutes` must be 15, 60 or 480"},
      {with(ok, {{"durationMinutes", 60.0}}), "`durationMinutes` must be 15, 60 or 480"},
  };
  for (const auto& [args, expected] : cases) {
    EXPECT_EQ(errorOf(checkRequestSession(args, true)), expected) << args.dump();
  }
  const auto session = checkRequestSession(ok, true);
  ASSERT_TRUE(session);
  // Paths are cut off, so /x and /y become one origin, in the order first given. Port 8443 stays
  // because it isn't the https default.
  EXPECT_EQ(session->origins,
            (std::vector<std::string>{"https://a.example", "https://b.example:8443"}));
  EXPECT_EQ(session->durationMinutes, 60);
  EXPECT_TRUE(checkRequestSession(with(ok, {{"sites", "all-https"}}), true)->allHttps);
}

TEST(SessionChecks, PagesNotesAndIds) {
  const json page = {{"sessionId", "s_1"}, {"url", " https://shop.example:443/signup "}};
  const auto checked = checkSessionPage(page, true);
  ASSERT_TRUE(checked);
  // The origin drops :443, the default https port, but the page address keeps it as typed and
  // loses only the outer spaces.
  EXPECT_EQ(checked->origin, "https://shop.example");
  EXPECT_EQ(checked->pageUrl, "https://shop.example:443/signup");
  EXPECT_EQ(errorOf(checkSessionPage(with(page, {{"url", "http://shop.example"}}), true)),
            "`url` must be an https website address");
  EXPECT_EQ(errorOf(checkSessionPage(page, false)), kAgentSignInsOff);

  const json note = {{"sessionId", "s"}, {"itemId", "i"}, {"version", "v"}, {"text", "t"}};
  EXPECT_EQ(errorOf(checkWriteNote(with(note, {{"itemId", ""}}), true)),
            "`itemId` is required (from obelin_account_context)");
  EXPECT_EQ(errorOf(checkWriteNote(with(note, {{"version", 1}}), true)),
            "`version` is required (from obelin_account_context)");
  EXPECT_EQ(errorOf(checkWriteNote(with(note, {{"text", std::string(4001, 'x')}}), true)),
            "Automation notes are at most 4000 characters");
  // Comes to 8000 bytes in UTF-8 yet passes, while 4001 plain letters above are one too many.
  std::string accented;
  for (int i = 0; i < 4000; ++i) accented += "é";  // characters, not bytes, are counted
  EXPECT_EQ(errorOf(checkWriteNote(with(note, {{"text", accented}}), true)), "passed");

  // Unlike checkFill, this accepts an empty id and only asks that it be text. Neither this check
  // nor checkEndSession is given the sign-in setting, so their answers here don't depend on it.
  EXPECT_EQ(errorOf(checkRelease({{"grantId", ""}})), "passed");  // any length
  EXPECT_EQ(errorOf(checkRelease(json::object())), "`grantId` is required");
  EXPECT_EQ(errorOf(checkEndSession({{"sessionId", 1}})), "`sessionId` is required");
}

TEST(AgentSettingsFile, OnlyABooleanTrueTurnsSignInsOn) {
  testing::TempFolders folders;
  // The unnamed stream closes at the end of its statement, so the text is on disk before it is
  // read back. Each write replaces the whole file.
  const auto write = [&](const std::string& text) {
    std::ofstream(folders.dataDir() / "agents.json") << text;
    return readAgentSignInsEnabled(folders.dataDir());
  };
  // Has to come before the first write, while there is no file yet: a missing file means off. So
  // does the cut-off JSON in the last case, which must not throw.
  EXPECT_FALSE(readAgentSignInsEnabled(folders.dataDir()));
  EXPECT_TRUE(write(R"({"enabled":true,"other":1})"));
  EXPECT_FALSE(write(R"({"enabled":"yes"})"));
  EXPECT_FALSE(write(R"([true])"));
  EXPECT_FALSE(write(R"({"enabled":tru)"));
}

}  // namespace
}  // namespace obelin::agent
