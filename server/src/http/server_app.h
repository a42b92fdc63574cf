#pragma once

#include <expected>
#include <memory>
#include <string>

#include "service/config.h"
#include "service/context.h"
#include "service/sms_sender.h"

namespace httplib {
class Server;
}

namespace obelin::server {

struct Api;
class ConnectionGate;

// The whole server: store, services and the HTTP(S) listener.
class ServerApp {
 public:
  // Without a sender or a clock, the configured sender and the system clock.
  static std::expected<std::unique_ptr<ServerApp>, std::string> create(
      Config config, std::shared_ptr<SmsSender> sms = nullptr,
      std::shared_ptr<const Clock> clock = nullptr);
  ~ServerApp();

  // Binds the configured address; returns the bound port (useful with port 0).
  std::expected<int, std::string> bind();
  void run();  // blocks until stop()
  void stop();
  Context& context() { return *ctx_; }

 private:
  ServerApp() = default;
  std::unique_ptr<Context> ctx_;
  std::unique_ptr<Api> api_;
  std::unique_ptr<httplib::Server> http_;
  std::unique_ptr<ConnectionGate> gate_;
};

}  // namespace obelin::server
