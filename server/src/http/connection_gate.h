#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "http/client_connection.h"

namespace obelin::server {

struct GateLimits {
  std::size_t maxHeadBytes = 32 * 1024;
  std::chrono::milliseconds headTimeout{10'000};   // from a request's first byte to its last header
  std::chrono::milliseconds idleTimeout{10'000};   // an open connection with no request
  std::chrono::milliseconds readTimeout{30'000};   // one wait for more of a request body
  std::chrono::milliseconds bodyTimeout{120'000};  // the whole body of one request
  std::chrono::milliseconds writeTimeout{60'000};
  // A worker that answered waits this long for the same client's next request before it
  // hands the connection back, but only while another worker is free.
  std::chrono::milliseconds linger{5};
  int workers = 64;
  int connectionsPerAddress = 64;
  int busyPerAddress = 32;     // workers one address may hold at once
  std::string trustedProxy{};  // exempt from the per-address caps
};

// Accepts connections and gathers each request head on one event thread, so a client that
// sends slowly or not at all holds no worker; only complete heads go to the workers. It
// also caps connections and busy workers per client address and bounds the head's size
// and time.
class ConnectionGate {
 public:
  // Answers the request whose head is buffered; false or `closed` ends the connection.
  using Serve = std::function<bool(httplib::Stream&, bool& closed)>;

  ConnectionGate(GateLimits limits, SSL_CTX* tls, Serve serve);
  ~ConnectionGate();

  std::expected<int, std::string> bind(const std::string& host, int port);
  void run();  // blocks until stop()
  void stop();

  // The connection the calling worker is answering, or null outside a worker.
  static ClientConnection* current();

 private:
  using Owned = std::unique_ptr<ClientConnection>;

  void accept();
  void watch(ClientConnection& c, bool wantsWrite);
  void progress(Owned c);
  void dispatch(Owned c);
  void returned(Owned c);
  void answerAndClose(Owned c, int status, const char* reason, const char* text);
  void drain(Owned c);
  void close(Owned c);
  void sweep();
  void work();
  bool nextHeadArrives(ClientConnection& c);
  void wakeOneWorker();   // under mutex_
  void wakeAllWorkers();  // under mutex_
  Owned take(int fd);

  GateLimits limits_;
  SSL_CTX* tls_;
  Serve serve_;
  int listenFd_ = -1;
  int epollFd_ = -1;
  int wakeFd_ = -1;
  std::atomic<bool> stopping_{false};

  // Event thread only.
  std::unordered_map<int, Owned> watched_;
  std::unordered_map<std::string, int> open_;
  std::unordered_map<std::string, int> busy_;
  std::unordered_map<std::string, std::deque<Owned>> deferred_;

  std::mutex mutex_;
  struct IdleWorker {
    std::condition_variable wake;
    bool woken = false;
  };
  std::deque<Owned> work_;                // complete heads waiting for a worker
  std::vector<Owned> back_;               // answered, back from the workers
  std::unordered_map<int, int> busyFds_;  // sockets the workers hold, by count
  // Workers waiting for work. The last to go idle is woken first: its memory is still warm,
  // and the answers it built before left it room for the next.
  std::vector<IdleWorker*> idle_;
  // Connections held back by their address's cap of busy workers.
  std::atomic<int> waitingForWorker_{0};
  std::vector<std::thread> workers_;
};

}  // namespace obelin::server
