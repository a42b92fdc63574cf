#pragma once

// A desktop application's pipe server running in the test process, on its
// own temporary data and runtime folders.

#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "pipe_server.h"

namespace obelin::testing {

// Temporary folders, removed at the end; env() points Obelin at them.
class TempFolders {
 public:
  TempFolders();
  ~TempFolders();
  TempFolders(const TempFolders&) = delete;
  TempFolders& operator=(const TempFolders&) = delete;

  const std::filesystem::path& dataDir() const { return data_; }
  const std::filesystem::path& runtimeDir() const { return runtime_; }
  EnvLookup env() const;
  // The same variables for a child process.
  std::vector<std::string> childEnvironment() const;

 private:
  std::filesystem::path root_, data_, runtime_;
};

// Answers every request at once with {"method": m, "params": p}, or, for the
// method "slow", after the number of milliseconds in params.
class EchoRouter : public ipc::RequestRouter {
 public:
  rt::Task<ipc::Outcome> route(ipc::PeerInfo peer, std::string method,
                               nlohmann::json params) override;
};

class RecordingEvents : public ipc::PeerEvents {
 public:
  void peersChanged(const nlohmann::json& payload) override;
  std::vector<nlohmann::json> payloads();

 private:
  std::mutex mutex_;
  std::vector<nlohmann::json> payloads_;
};

class TestDesktop {
 public:
  TestDesktop(const TempFolders& folders, ipc::RequestRouter& router);
  explicit TestDesktop(const TempFolders& folders);
  ~TestDesktop() { stop(); }

  // Starts the server and waits until it listens.
  void start();
  // Stops accepting and ends every connection; waits for the task to end.
  void stop();

  ipc::Peers& peers() { return *peers_; }
  RecordingEvents& events() { return events_; }
  std::string token() const;

 private:
  const TempFolders& folders_;
  EchoRouter echo_;
  ipc::RequestRouter& router_;
  RecordingEvents events_;
  // Earlier runs stay alive: their connection tasks may still be winding down.
  std::vector<std::unique_ptr<ipc::Peers>> peerLists_;
  std::vector<std::unique_ptr<ipc::PipeServerContext>> contexts_;
  std::vector<std::unique_ptr<ipc::PipeServer>> servers_;
  ipc::Peers* peers_ = nullptr;
  ipc::PipeServer* server_ = nullptr;
  std::future<void> finished_;
};

}  // namespace obelin::testing
