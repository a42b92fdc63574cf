#pragma once

#include <gtest/gtest.h>

#include <future>

#include "app.h"
#include "commands/commands.h"
#include "fake/fake_shell.h"

namespace obelin::shell::testing_support {

// An application over the fake shell with every command registered.
struct AppFixture : ::testing::Test {
  FakeShell shell;
  App app{shell};

  AppFixture() { registerCommands(app.dispatcher()); }

  // Dispatches and waits for the answer, inline or task.
  CommandResult call(std::string_view name, std::string_view window,
                     const Json& args = Json::object()) {
    auto promise = std::make_shared<std::promise<CommandResult>>();
    auto answer = promise->get_future();
    app.dispatcher().dispatch(name, window, args,
                              [promise](CommandResult r) { promise->set_value(std::move(r)); });
    if (answer.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
      return std::unexpected(std::string("test: no answer"));
    }
    return answer.get();
  }
};

}  // namespace obelin::shell::testing_support
