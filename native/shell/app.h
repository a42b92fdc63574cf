#pragma once

// The application handle: the desktop process's shared state objects, reached
// by every command, hook and task. Each exists once, for the life of the process.

#include <cstdio>
#include <future>
#include <memory>

#include "agent_state.h"
#include "bridge.h"
#include "clipboard/copy_bookkeeping.h"
#include "commands/command_surface.h"
#include "peers.h"
#include "peers/agent_window_events.h"
#include "peers/desktop_router.h"
#include "pipe_server.h"
#include "quick_access.h"
#include "task_group.h"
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

// Tells the vault window how many companions are connected.
class ShellPeerEvents final : public ipc::PeerEvents {
 public:
  explicit ShellPeerEvents(WindowShell& shell) : shell_(shell) {}
  void peersChanged(const nlohmann::json& payload) override {
    if (auto sent = shell_.emit(kMainWindow, "peers:changed", payload); !sent) {
      std::fprintf(stderr, "obelin: peers:changed not delivered: %s\n", sent.error().c_str());
    }
  }

 private:
  WindowShell& shell_;
};

class App {
 public:
  explicit App(WindowShell& shell, bool agentSignIns = agent::AgentState::loadEnabled())
      : shell_(shell),
        emitter_(shell),
        bridge_(emitter_),
        agent_(agentSignIns),
        peerEvents_(shell) {
    agent_.setEvents(&agentEvents_);
    agent_.setPlatform(&agentPlatform_);
  }
  ~App() {
    // Tasks of the pipe server refer to this object: they end first. stop()
    // ends the connections and cancels the requests, so the wait is short.
    if (pipeStopped_.valid()) {
      pipeServer_.stop();
      pipeStopped_.wait();
    }
    // So do the command and tray tasks.
    tasks_.cancel();
    tasks_.waitEnded();
  }
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  WindowShell& shell() { return shell_; }
  bridge::Bridge& bridge() { return bridge_; }
  Dispatcher& dispatcher() { return dispatcher_; }
  ipc::Peers& peers() { return peers_; }
  agent::AgentState& agent() { return agent_; }
  quick::QuickState& quick() { return quick_; }
  quick::QuickContext quickContext() { return {shell_, bridge_, quick_}; }
  // Tasks that use the application: they end before it does.
  rt::TaskGroup& tasks() { return tasks_; }

  // Starts the pipe server task for the companion processes.
  void startPipeServer() {
    auto stopped = std::make_shared<std::promise<void>>();
    pipeStopped_ = stopped->get_future();
    rt::spawn(
        [](ipc::PipeServer& server, std::shared_ptr<std::promise<void>> done) -> rt::Task<void> {
          try {
            co_await server.run();
          } catch (...) {
            rt::reportTaskFailure("ipc server stopped", std::current_exception());
          }
          // Set in every case: the destructor waits for it without a limit.
          done->set_value();
        }(pipeServer_, std::move(stopped)),
        "ipc server stopped");
  }

  // Ends the application, first taking a copied secret off the clipboard.
  void quit(int status) {
    quick::clearClipboardIfOurs(quick_);
    shell_.exit(status);
  }

 private:
  WindowShell& shell_;
  ShellRequestEmitter emitter_;
  bridge::Bridge bridge_;
  ipc::Peers peers_;
  AgentWindowEvents agentEvents_{shell_};
  agent::SystemPlatform agentPlatform_{&peers_};
  agent::AgentState agent_;
  quick::QuickState quick_;
  DesktopRouter router_{agent_, &bridge_};
  ShellPeerEvents peerEvents_;
  ipc::PipeServerContext pipeContext_{peers_, router_, peerEvents_, &agent_, processEnvironment(),
                                      {}};
  ipc::PipeServer pipeServer_{pipeContext_};
  std::future<void> pipeStopped_;
  rt::TaskGroup tasks_;
  Dispatcher dispatcher_{*this};
};

}  // namespace obelin::shell
