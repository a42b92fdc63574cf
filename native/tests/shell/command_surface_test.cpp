/*
 * Runs commands through the dispatcher of an app built over a fake shell and compares the answers,
 * values as well as exact error texts. Each test gets its own fixture, so the bridge and the
 * agent's vault flag start fresh. Tests that ask for quick_status install shell.onEmit and send
 * bridge_ready first, because the answer comes from a bridge_reply sent on another thread while
 * the call waits.
 */
#include <stdexcept>

#include "shell_fixture.h"

namespace obelin::shell {
namespace {

using testing_support::AppFixture;
using CommandSurface = AppFixture;

TEST_F(CommandSurface, UnknownCommandsAndBadArgumentsGetTheStandardRejection) {
  EXPECT_EQ(call("no_such_command", "main"),
            std::unexpected(std::string("command no_such_command not found")));
  EXPECT_EQ(call("google_open", "main", Json::object()),
            std::unexpected(std::string(
                "invalid args `url` for command `google_open`: missing required key url")));
  EXPECT_EQ(call("google_open", "main", {{"url", 5}}),
            std::unexpected(
                std::string("invalid args `url` for command `google_open`: expected a string")));
  // The id is well formed here, so the rejection falls on ok: the text "yes" is not converted to a
  // boolean.
  EXPECT_EQ(call("bridge_reply", "main", {{"id", "x"}, {"ok", "yes"}}),
            std::unexpected(
                std::string("invalid args `ok` for command `bridge_reply`: expected a boolean")));
  // An array is refused as a whole before any key is looked up, so this message names no argument.
  EXPECT_EQ(
      call("bridge_ready", "main", Json::array()),
      std::unexpected(std::string("invalid args for command `bridge_ready`: expected an object")));
}

// Argument reading comes first, then the window rule, then the handler.
TEST_F(CommandSurface, WindowRuleRefusesOtherWindows) {
  // Each row carries arguments its command accepts; otherwise the answer would be an argument
  // error instead of kNotAllowed.
  struct Case {
    const char* command;
    const char* window;
    Json args;
  };
  // The rule works in both directions: quick_status is refused to main, and a window name such as
  // "other" gets no more than quick does.
  const Case cases[] = {
      {"bridge_ready", "quick", Json::object()},
      {"bridge_reply", "quick", {{"id", "x"}, {"ok", true}}},
      {"google_open",
       "quick",
       {{"url", "https://obelin.app/v1/auth/google/desktop/begin?h=" + std::string(43, 'a')}}},
      {"device_key_status", "quick", Json::object()},
      {"device_key_enroll", "quick", {{"accountId", "a"}}},
      {"quick_status", "main", Json::object()},
      {"device_key_status", "other", Json::object()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call(c.command, c.window, c.args), std::unexpected(std::string(kNotAllowed)))
        << c.command;
  }
  // The refusals must also leave no effect behind: bridge_ready from quick has not made the bridge
  // ready, and google_open has opened nothing.
  EXPECT_FALSE(app.bridge().isReady());
  EXPECT_TRUE(shell.opened().empty());
}

// Without device key support, status reports false twice and enroll and unlock answer fixed texts,
// while touch, forget and settle still succeed with null.
TEST_F(CommandSurface, DeviceKeyAnswers) {
  EXPECT_EQ(call("device_key_status", "main"), (Json{{"supported", false}, {"available", false}}));
  EXPECT_EQ(call("device_key_enroll", "main", {{"accountId", "acc"}}),
            std::unexpected(std::string(
                "Unlocking with your device isn't available in Obelin for this system yet.")));
  // The text must not depend on the account: the one just refused enrolment, an empty one and a
  // malformed one all get the same answer.
  for (const char* account : {"acc", "", "not-an-account"}) {
    EXPECT_EQ(call("device_key_unlock", "main", {{"accountId", account}, {"credentialId", "c"}}),
              std::unexpected(std::string(
                  "Unlocking with your device isn't set up for Obelin on this computer.")));
  }
  EXPECT_EQ(call("device_key_touch", "main", {{"accountId", "a"}, {"credentialId", "c"}}),
            Json(nullptr));
  EXPECT_EQ(call("device_key_forget", "main", {{"accountId", "a"}}), Json(nullptr));
  EXPECT_EQ(call("device_key_settle", "main",
                 {{"accountId", "a"}, {"credentialId", "c"}, {"kept", true}}),
            Json(nullptr));
}

// The vault window's half of the bridge, played through the fake shell.
TEST_F(CommandSurface, QuickStatusTravelsOverTheBridge) {
  // Installed before quick_status is called, because the request is emitted during that call. A
  // failed assertion in here returns early and sends no reply, so the outer call then ends without
  // the expected answer.
  shell.onEmit = [this](const FakeShell::Event& e) {
    ASSERT_EQ(e.window, "main");
    ASSERT_EQ(e.name, "bridge:request");
    // Copied out of the event, because the detached thread may still run after the reference
    // passed to this callback has ended.
    const std::string id = e.payload["id"];
    // Reply from another thread, as the page's answer arrives on the main loop.
    std::thread([this, id] {
      // A refused reply must not use up the pending request: the reply from main below carries the
      // same id and still has to settle it.
      EXPECT_EQ(call("bridge_reply", "quick", {{"id", id}, {"ok", true}}),
                std::unexpected(std::string(kNotAllowed)));
      EXPECT_EQ(
          call("bridge_reply", "main",
               {{"id", id}, {"ok", true}, {"data", {{"status", "locked"}, {"email", nullptr}}}}),
          Json(nullptr));
    }).detach();
  };
  EXPECT_EQ(call("bridge_ready", "main"), Json(nullptr));
  // The answer is the reply's data member alone, without id or ok, and the null email is kept
  // rather than dropped.
  EXPECT_EQ(call("quick_status", "quick"), (Json{{"status", "locked"}, {"email", nullptr}}));
}

// A reply with ok false and a null error counts as having no error text, so the waiting caller
// gets the default "failed".
TEST_F(CommandSurface, BridgeReplyDefaultsThroughTheCommand) {
  shell.onEmit = [this](const FakeShell::Event& e) {
    const std::string id = e.payload["id"];
    std::thread([this, id] {
      call("bridge_reply", "main", {{"id", id}, {"ok", false}, {"error", nullptr}});
    }).detach();
  };
  call("bridge_ready", "main");
  EXPECT_EQ(call("quick_status", "quick"), std::unexpected(std::string("failed")));
}

TEST_F(CommandSurface, AgentVaultStateIsRecorded) {
  EXPECT_FALSE(app.agent().vaultUnlocked());
  EXPECT_EQ(call("agent_vault_state", "main", {{"unlocked", true}}), Json(nullptr));
  EXPECT_TRUE(app.agent().vaultUnlocked());
  // Sent while the flag is true, so a refused call that still took effect would show up in the
  // check below as a change to false.
  EXPECT_EQ(call("agent_vault_state", "quick", {{"unlocked", false}}),
            std::unexpected(std::string(kNotAllowed)));
  EXPECT_EQ(call("agent_vault_state", "main", {{"unlocked", "no"}}),
            std::unexpected(std::string(
                "invalid args `unlocked` for command `agent_vault_state`: expected a boolean")));
  EXPECT_TRUE(app.agent().vaultUnlocked());
  EXPECT_EQ(call("agent_vault_state", "main", {{"unlocked", false}}), Json(nullptr));
  EXPECT_FALSE(app.agent().vaultUnlocked());
}

// A handler that throws answers "failed" instead of unwinding into the toolkit's
// callback (inline) or leaving the page's promise unsettled (task).
TEST_F(CommandSurface, HandlerFaultsBecomeAnswers) {
  app.dispatcher().add(Command::runsInline(
      "test_inline_fault", kMainWindow, {},
      [](App&, const CommandCall&) -> CommandResult { throw std::runtime_error("inline broke"); }));
  // The unreachable co_return is what makes this lambda a coroutine. Without it the exception
  // would leave the call itself instead of being raised inside the task. The call is taken by
  // value so that the coroutine frame holds its own copy.
  app.dispatcher().add(Command::runsAsTask("test_task_fault", kMainWindow, {},
                                           [](App&, CommandCall) -> rt::Task<CommandResult> {
                                             throw std::runtime_error("task broke");
                                             co_return nullptr;
                                           }));
  for (const auto& [name, reason] : {std::pair{"test_inline_fault", "inline broke"},
                                     std::pair{"test_task_fault", "task broke"}}) {
    ::testing::internal::CaptureStderr();
    // The page sees only the fixed text, while the reason goes to stderr. That line has to be
    // written before the answer arrives, since the capture ends right after call returns.
    EXPECT_EQ(call(name, "main"), std::unexpected(std::string(kCommandFailed))) << name;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "obelin: command failed: " + std::string(reason) + "\n");
  }
}

}  // namespace
}  // namespace obelin::shell
