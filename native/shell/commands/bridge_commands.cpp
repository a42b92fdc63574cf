/*
 * Connects the vault window's side of the bridge: one command marks the page ready for requests,
 * the other delivers its answer to the request with the given id.
 */
#include "app.h"
#include "commands/commands.h"

namespace obelin::shell {

void addBridgeCommands(Dispatcher& d) {
  d.add(Command::runsInline("bridge_ready", kMainWindow, {},
                            [](App& app, const CommandCall&) -> CommandResult {
                              app.bridge().markReady();
                              return nullptr;
                            }));
  d.add(Command::runsInline(
      "bridge_reply", kMainWindow,
      {required("id", ArgType::Text), required("ok", ArgType::Boolean),
       optional("data", ArgType::Any), optional("error", ArgType::Text)},
      [](App& app, const CommandCall& call) -> CommandResult {
        std::optional<std::string> error;
        if (call.has("error")) error = call.text("error");
        // The presence check must come first, since indexing a const JSON object with a missing
        // key is undefined. Absent and null data both arrive as null.
        app.bridge().reply(call.text("id"), call.boolean("ok"),
                           call.has("data") ? call.args["data"] : Json(nullptr), std::move(error));
        return nullptr;
      }));
}

}  // namespace obelin::shell
