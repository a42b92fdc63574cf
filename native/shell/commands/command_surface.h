#pragma once

// Native commands from the web content: one dispatcher, one handler per
// command. Arguments are read and type-checked before the window rule, and the
// window rule runs before any handler.

#include <expected>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "runtime.h"

namespace obelin::shell {

class App;

using Json = nlohmann::json;
using CommandResult = std::expected<Json, std::string>;

inline constexpr std::string_view kNotAllowed = "not allowed";
// What the page hears when a handler fails inside; the reason goes to stderr.
inline constexpr std::string_view kCommandFailed = "failed";

enum class ArgType { Text, Boolean, Any };

struct ArgSpec {
  std::string_view key;
  ArgType type;
  bool optional;
};

constexpr ArgSpec required(std::string_view key, ArgType type) {
  return {key, type, false};
}
constexpr ArgSpec optional(std::string_view key, ArgType type) {
  return {key, type, true};
}

// A call that passed argument reading: `args` holds exactly the declared keys
// that are present (null optional values read as absent).
struct CommandCall {
  std::string window;
  Json args = Json::object();

  const std::string& text(std::string_view key) const;
  bool boolean(std::string_view key) const;
  bool has(std::string_view key) const { return args.contains(key); }
};

using InlineHandler = std::function<CommandResult(App&, const CommandCall&)>;
using TaskHandler = std::function<rt::Task<CommandResult>(App&, CommandCall)>;

struct Command {
  std::string_view name;
  std::string_view window;  // the one window allowed to call it
  std::vector<ArgSpec> args;
  InlineHandler inlineHandler;  // runs on the main thread inside dispatch
  TaskHandler taskHandler;      // runs as a task; exactly one of the two is set

  static Command runsInline(std::string_view name, std::string_view window,
                            std::vector<ArgSpec> args, InlineHandler handler) {
    return {name, window, std::move(args), std::move(handler), {}};
  }
  static Command runsAsTask(std::string_view name, std::string_view window,
                            std::vector<ArgSpec> args, TaskHandler handler) {
    return {name, window, std::move(args), {}, std::move(handler)};
  }
};

// Called exactly once per call. Inline commands answer before dispatch
// returns; task commands answer later from a runtime thread.
using Reply = std::function<void(CommandResult)>;

class Dispatcher {
 public:
  explicit Dispatcher(App& app) : app_(app) {}

  void add(Command command);
  void dispatch(std::string_view name, std::string_view window, const Json& args, Reply reply);
  bool knows(std::string_view name) const { return commands_.contains(name); }
  // Every registered command with the one window allowed to call it.
  std::map<std::string, std::string, std::less<>> windows() const;

 private:
  App& app_;
  std::map<std::string, Command, std::less<>> commands_;
};

// The shell's standard rejections.
std::string unknownCommand(std::string_view name);
std::expected<CommandCall, std::string> readArguments(const Command& command,
                                                      std::string_view window, const Json& args);

}  // namespace obelin::shell
