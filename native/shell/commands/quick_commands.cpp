/*
 * Binds command names to the quick:: functions, most of them for the quick window and two for the
 * main window. Each entry names its window and its arguments, and the handler unpacks those
 * arguments and passes them on with the application's quick context. Inline handlers return their
 * result directly, while task handlers return an rt::Task that delivers it later. The clipboard
 * setting is different: it only stores a flag in the state behind app.quick().
 */
#include "app.h"
#include "commands/commands.h"

namespace obelin::shell {

using namespace std::chrono_literals;

void addQuickCommands(Dispatcher& d) {
  d.add(Command::runsInline("quick_context", kQuickWindow, {},
                            [](App& app, const CommandCall&) -> CommandResult {
                              return quick::quickContext(app.quickContext());
                            }));
  // Task handlers take the call by value. They are plain functions rather than coroutines, so the
  // call is destroyed as soon as the handler returns the task, and a task that runs on must own
  // what it needs.
  d.add(Command::runsAsTask("quick_status", kQuickWindow, {},
                            [](App& app, CommandCall) -> rt::Task<CommandResult> {
                              return quick::quickStatus(app.quickContext());
                            }));
  d.add(Command::runsAsTask("quick_search", kQuickWindow, {required("query", ArgType::Text)},
                            [](App& app, CommandCall call) -> rt::Task<CommandResult> {
                              return quick::quickSearch(app.quickContext(), call.text("query"));
                            }));
  d.add(Command::runsAsTask("quick_fill", kQuickWindow,
                            {required("itemId", ArgType::Text), required("mode", ArgType::Text),
                             required("submit", ArgType::Boolean)},
                            [](App& app, CommandCall call) -> rt::Task<CommandResult> {
                              return quick::quickFill(app.quickContext(), call.text("itemId"),
                                                      call.text("mode"), call.boolean("submit"));
                            }));
  d.add(Command::runsAsTask("quick_fill_field", kQuickWindow,
                            {required("itemId", ArgType::Text), required("key", ArgType::Text)},
                            [](App& app, CommandCall call) -> rt::Task<CommandResult> {
                              return quick::quickFillField(app.quickContext(), call.text("itemId"),
                                                           call.text("key"));
                            }));
  d.add(Command::runsAsTask("quick_copy", kQuickWindow,
                            {required("itemId", ArgType::Text), required("field", ArgType::Text)},
                            [](App& app, CommandCall call) -> rt::Task<CommandResult> {
                              return quick::quickCopy(app.quickContext(), call.text("itemId"),
                                                      call.text("field"));
                            }));
  d.add(Command::runsAsTask("quick_capture", kQuickWindow, {},
                            [](App& app, CommandCall) -> rt::Task<CommandResult> {
                              return quick::quickCapture(app.quickContext());
                            }));
  // The argument is optional, so its presence is tested before its value is read. A call without
  // restore passes false, and one with restore set to true passes true.
  d.add(Command::runsAsTask(
      "quick_hide", kQuickWindow, {optional("restore", ArgType::Boolean)},
      [](App& app, CommandCall call) -> rt::Task<CommandResult> {
        return quick::quickHide(app.quickContext(), call.has("restore") && call.boolean("restore"));
      }));
  d.add(Command::runsAsTask("quick_open_main", kQuickWindow, {},
                            [](App& app, CommandCall) -> rt::Task<CommandResult> {
                              return quick::quickOpenMain(app.quickContext());
                            }));
  // The vault window's copy buttons take the same protected path as Quick Access.
  d.add(Command::runsAsTask("vault_copy", kMainWindow, {required("value", ArgType::Text)},
                            [](App& app, CommandCall call) -> rt::Task<CommandResult> {
                              // Moves the text out of the call's JSON instead of copying it, which
                              // works because the handler owns the call. get_ref needs the value
                              // to be a string, hence the required Text argument.
                              return quick::vaultCopy(
                                  app.quickContext(),
                                  std::move(call.args["value"].get_ref<std::string&>()));
                            }));
  // The one-shot clipboard setting, told by the vault window at start and on every change.
  d.add(Command::runsInline("clipboard_one_shot", kMainWindow,
                            {required("enabled", ArgType::Boolean)},
                            [](App& app, const CommandCall& call) -> CommandResult {
                              app.quick().oneShotCopies = call.boolean("enabled");
                              // Null is a success without data: the command channel sends it as
                              // the text null, and the page's promise resolves to null.
                              return Json(nullptr);
                            }));
}

}  // namespace obelin::shell
