#include "app.h"
#include "commands/commands.h"

namespace obelin::shell {

using namespace std::chrono_literals;

void addQuickCommands(Dispatcher& d) {
  d.add(Command::runsAsTask("quick_status", kQuickWindow, {},
                            [](App& app, CommandCall) -> rt::Task<CommandResult> {
                              co_return co_await app.bridge().request("status", nullptr, 3s);
                            }));
}

}  // namespace obelin::shell
