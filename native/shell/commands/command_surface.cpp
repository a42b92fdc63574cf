/*
 * Carries a call from the web content to its handler and the result back to the page. Commands are
 * registered by name, and dispatch looks one up, reads its arguments, checks the window and then
 * runs the handler inline or as a task. A failure at any of these steps becomes an error reply.
 * Registration mistakes throw instead, as they are programming errors.
 */
#include "command_surface.h"

#include <stdexcept>

#include "app.h"

namespace obelin::shell {

namespace {

std::string invalidArgument(std::string_view command, std::string_view key,
                            std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(reason);
}

}  // namespace

// Throws when the key is absent or not a string. Required Text keys are certain to be there after
// readArguments; for optional ones ask has() first.
const std::string& CommandCall::text(std::string_view key) const {
  return args.at(std::string(key)).get_ref<const std::string&>();
}

bool CommandCall::boolean(std::string_view key) const {
  return args.at(std::string(key)).get<bool>();
}

std::string unknownCommand(std::string_view name) {
  return "command " + std::string(name) + " not found";
}

std::expected<CommandCall, std::string> readArguments(const Command& command,
                                                      std::string_view window, const Json& args) {
  // Null stands for a call without arguments and passes if nothing is required.
  if (!args.is_null() && !args.is_object()) {
    return std::unexpected("invalid args for command `" + std::string(command.name) +
                           "`: expected an object");
  }
  // Built up from the declared keys alone, so undeclared ones never reach a handler.
  CommandCall call{std::string(window), Json::object()};
  for (const ArgSpec& spec : command.args) {
    const std::string key(spec.key);
    const Json* value = args.is_object() && args.contains(key) ? &args.at(key) : nullptr;
    // Null counts as absent, except for a required Any, where an explicit null is a value. For
    // bridge_reply, {"id":"a","ok":true,"data":null} leaves just id and ok.
    if (!value || value->is_null()) {
      if (spec.optional) continue;
      if (spec.type == ArgType::Any && value) {
        call.args[key] = nullptr;
        continue;
      }
      return std::unexpected(
          invalidArgument(command.name, key, "missing required key " + std::string(key)));
    }
    if (spec.type == ArgType::Text && !value->is_string()) {
      return std::unexpected(invalidArgument(command.name, key, "expected a string"));
    }
    if (spec.type == ArgType::Boolean && !value->is_boolean()) {
      return std::unexpected(invalidArgument(command.name, key, "expected a boolean"));
    }
    call.args[key] = *value;
  }
  return call;
}

void Dispatcher::add(Command command) {
  // An empty std::function converts to false, so equal values mean that both handlers are set or
  // neither is.
  if (static_cast<bool>(command.inlineHandler) == static_cast<bool>(command.taskHandler)) {
    throw std::logic_error("command needs exactly one handler: " + std::string(command.name));
  }
  // The copy serves as the map key and stays usable in the error text after the command has been
  // moved from.
  const std::string name(command.name);
  if (!commands_.emplace(name, std::move(command)).second) {
    throw std::logic_error("command registered twice: " + name);
  }
}

std::map<std::string, std::string, std::less<>> Dispatcher::windows() const {
  std::map<std::string, std::string, std::less<>> list;
  for (const auto& [name, command] : commands_) list.emplace(name, command.window);
  return list;
}

void Dispatcher::dispatch(std::string_view name, std::string_view window, const Json& args,
                          Reply reply) {
  auto it = commands_.find(name);
  if (it == commands_.end()) return reply(std::unexpected(unknownCommand(name)));
  const Command& command = it->second;

  auto call = readArguments(command, window, args);
  if (!call) return reply(std::unexpected(std::move(call.error())));
  if (call->window != command.window) return reply(std::unexpected(std::string(kNotAllowed)));

  if (command.inlineHandler) {
    // The caller is a toolkit callback: a fault must become an answer, never unwind through it.
    CommandResult result = std::unexpected(std::string(kCommandFailed));
    // The result starts as the general failure, so a throw leaves that answer in place.
    try {
      result = command.inlineHandler(app_, *call);
    } catch (...) {
      rt::reportTaskFailure("command failed", std::current_exception());
    }
    // Outside the try block, so a fault in the reply itself cannot lead to a second answer.
    return reply(std::move(result));
  }

  // Everything the task needs is a parameter and so lives in the coroutine frame, including a copy
  // of the handler, whose captures must last until its task has finished. The application is held
  // by reference, since its destructor waits for this group.
  app_.tasks().spawn(
      [](TaskHandler handler, App& app, CommandCall c, Reply done) -> rt::Task<void> {
        CommandResult result = std::unexpected(std::string(kCommandFailed));
        try {
          result = co_await handler(app, std::move(c));
        } catch (...) {
          // Internal faults stay on stderr; the page gets a plain failure.
          rt::reportTaskFailure("command failed", std::current_exception());
        }
        // Reached after success and after a caught fault alike, which gives the page one answer
        // either way.
        done(std::move(result));
      }(command.taskHandler, app_, std::move(*call), std::move(reply)),
      "command failed");
}

}  // namespace obelin::shell
