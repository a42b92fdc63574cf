#include "app.h"
#include "commands/commands.h"

namespace obelin::shell {

void addAgentCommands(Dispatcher& d) {
  // The vault window reports each lock and unlock; agent requests read it. On lock a
  // secret Obelin copied leaves the clipboard.
  d.add(Command::runsInline("agent_vault_state", kMainWindow,
                            {required("unlocked", ArgType::Boolean)},
                            [](App& app, const CommandCall& call) -> CommandResult {
                              const bool unlocked = call.boolean("unlocked");
                              app.agent().setVaultUnlocked(unlocked);
                              if (!unlocked) {
                                app.tasks().spawn(
                                    [](quick::QuickState& state) -> rt::Task<void> {
                                      co_await rt::onBlockingPool([&state] {
                                        quick::clearClipboardIfOurs(state);
                                        return 0;
                                      });
                                    }(app.quick()),
                                    "clipboard clearing failed");
                              }
                              return nullptr;
                            }));
}

}  // namespace obelin::shell
