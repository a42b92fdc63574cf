#pragma once

// The application handle: the desktop process's shared state objects, reached
// by every command, hook and task. Each exists once, for the life of the process.

#include <memory>

#include "bridge.h"
#include "commands/command_surface.h"
#include "window_shell.h"

namespace obelin::shell {

// Emits "bridge:request" to the vault window through the shell.
class ShellRequestEmitter final : public bridge::RequestEmitter {
 public:
  explicit ShellRequestEmitter(WindowShell& shell) : shell_(shell) {}
  std::expected<void, std::string> emitRequest(const nlohmann::json& envelope) override {
    return shell_.emit(kMainWindow, "bridge:request", envelope);
  }

 private:
  WindowShell& shell_;
};

class App {
 public:
  explicit App(WindowShell& shell) : shell_(shell), emitter_(shell), bridge_(emitter_) {}
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  WindowShell& shell() { return shell_; }
  bridge::Bridge& bridge() { return bridge_; }
  Dispatcher& dispatcher() { return dispatcher_; }

  // Starts the pipe server task for the companion processes.
  void startPipeServer() {}

  // Ends the application. The clipboard clean-up joins here with Quick Access.
  void quit(int status) { shell_.exit(status); }

 private:
  WindowShell& shell_;
  ShellRequestEmitter emitter_;
  bridge::Bridge bridge_;
  Dispatcher dispatcher_{*this};
};

}  // namespace obelin::shell
