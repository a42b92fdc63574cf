/*
 * Registers google_open, a main-window command that checks a sign-in address and hands only the
 * normalised result to the shell. It answers null on success, or the error text of whichever step
 * failed.
 */
#include "app.h"
#include "commands/commands.h"
#include "commands/google_handoff.h"

namespace obelin::shell {

void addGoogleOpenCommand(Dispatcher& d) {
  d.add(Command::runsInline("google_open", kMainWindow, {required("url", ArgType::Text)},
                            [](App& app, const CommandCall& call) -> CommandResult {
                              // Built on the first call and reused afterwards, because the hosts
                              // come from build settings.
                              static const std::vector<std::string> hosts = googleHandoffHosts();
                              auto address = checkGoogleHandoff(call.text("url"), hosts);
                              if (!address) return std::unexpected(address.error());
                              if (!app.shell().openInBrowser(*address)) {
                                return std::unexpected(std::string(kBrowserDidNotOpen));
                              }
                              return nullptr;
                            }));
}

}  // namespace obelin::shell
