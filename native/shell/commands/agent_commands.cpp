/*
 * Registers the vault window's commands for agent sign-ins. Handlers unpack arguments that the
 * dispatcher has already type-checked and pass them to functions working on the one agent state
 * held by the application. Quick calls run inline on the main thread, while those that may wait
 * return a task. The vault state command also touches the clipboard, through the application's
 * task group.
 */
#include "agent_admin.h"
#include "app.h"
#include "commands/commands.h"

namespace obelin::shell {

// Called once per dispatcher, because registering a name a second time throws.
void addAgentCommands(Dispatcher& d) {
  d.add(Command::runsInline("agent_settings", kMainWindow, {},
                            [](App& app, const CommandCall&) -> CommandResult {
                              return agent::agentSettings(app.agent());
                            }));
  d.add(Command::runsInline(
      "agent_overview", kMainWindow, {},
      [](App& app, const CommandCall&) -> CommandResult { return app.agent().overview(); }));
  // Turning off waits up to 30 s for session changes still running.
  d.add(Command::runsAsTask("agent_set_enabled", kMainWindow,
                            {required("enabled", ArgType::Boolean)},
                            [](App& app, CommandCall call) -> rt::Task<CommandResult> {
                              return agent::setAgentSignIns(app.agent(), call.boolean("enabled"));
                            }));
  d.add(Command::runsAsTask("agent_revoke", kMainWindow, {required("grantId", ArgType::Text)},
                            [](App& app, CommandCall call) -> rt::Task<CommandResult> {
                              return agent::revokeAgentAccess(app.agent(), call.text("grantId"));
                            }));
  // The vault window reports each lock and unlock. On lock agents lose their
  // grants and sessions, and a secret Obelin copied leaves the clipboard.
  d.add(Command::runsInline("agent_vault_state", kMainWindow,
                            {required("unlocked", ArgType::Boolean)},
                            [](App& app, const CommandCall& call) -> CommandResult {
                              const bool unlocked = call.boolean("unlocked");
                              // Only a lock starts the clipboard work; an unlock goes straight to
                              // the report below.
                              if (!unlocked) {
                                // This handler runs on the main thread, so the clearing is started
                                // and not awaited. The task group is waited for in the
                                // application's destructor, which keeps the referenced quick state
                                // alive until the task ends. The state comes in as a parameter
                                // because a coroutine's parameters live in its frame, whereas
                                // lambda captures would go with the temporary closure.
                                app.tasks().spawn(
                                    [](quick::QuickState& state) -> rt::Task<void> {
                                      // Clipboard access may block, so it goes to the blocking
                                      // pool and leaves the runtime threads free.
                                      co_await rt::onBlockingPool([&state] {
                                        quick::clearClipboardIfOurs(state);
                                        return 0;
                                      });
                                    }(app.quick()),
                                    "clipboard clearing failed");
                              }
                              // Reported for both states and without waiting for the clipboard, so
                              // a slow or failing clearing does not hold back the lock.
                              agent::reportVaultState(app.agent(), unlocked);
                              // A null result is the success answer of a command that has no data
                              // to return.
                              return nullptr;
                            }));
  // The developer check may ask the system: it runs on a worker.
  d.add(Command::runsAsTask("agent_check_app", kMainWindow, {required("id", ArgType::Text)},
                            [](App& app, CommandCall call) -> rt::Task<CommandResult> {
                              return agent::checkApprovalAppOnWorker(app.agent(), call.text("id"));
                            }));
  // The result of the commit goes back to the page, error included. The done command below answers
  // null as soon as its call returns, and only a throw turns that into a failure.
  d.add(Command::runsInline("agent_session_commit", kMainWindow,
                            {required("opId", ArgType::Text), required("account", ArgType::Text)},
                            [](App& app, const CommandCall& call) -> CommandResult {
                              return agent::commitSessionOperation(app.agent(), call.text("opId"),
                                                                   call.text("account"));
                            }));
  d.add(Command::runsInline("agent_session_done", kMainWindow, {required("opId", ArgType::Text)},
                            [](App& app, const CommandCall& call) -> CommandResult {
                              agent::finishSessionOperation(app.agent(), call.text("opId"));
                              return nullptr;
                            }));
}

}  // namespace obelin::shell
