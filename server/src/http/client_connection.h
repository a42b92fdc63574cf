#pragma once

#include <httplib.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <chrono>
#include <string>

namespace obelin::server {

using SteadyClock = std::chrono::steady_clock;

// One accepted connection. The gate owns it while it waits for a request head; a worker
// owns it while one request is answered. Bytes read and not yet used stay in `buffer`.
struct ClientConnection {
  int fd = -1;
  SSL* ssl = nullptr;
  bool handshaken = false;
  std::string address;  // the peer's IP address as text
  int port = 0;
  std::string buffer;
  std::size_t used = 0;  // bytes at the start of `buffer` already handed to httplib
  SteadyClock::time_point deadline{};
  bool waitingForBytes = true;  // no byte of the next request has arrived yet
  bool closeAfterAnswer = false;
  bool draining = false;  // answered and closing; reads are thrown away

  ~ClientConnection();
};

// The request side of a connection for httplib: the buffered head first, then the socket,
// each wait bounded by the read or write timeout.
class ConnectionStream : public httplib::Stream {
 public:
  ConnectionStream(ClientConnection& c, std::chrono::milliseconds readTimeout,
                   std::chrono::milliseconds writeTimeout, SteadyClock::time_point deadline)
      : c_(c), readTimeout_(readTimeout), writeTimeout_(writeTimeout), deadline_(deadline) {}

  bool is_readable() const override;
  bool is_writable() const override;
  ssize_t read(char* ptr, size_t size) override;
  ssize_t write(const char* ptr, size_t size) override;
  void get_remote_ip_and_port(std::string& ip, int& port) const override;
  void get_local_ip_and_port(std::string& ip, int& port) const override;
  socket_t socket() const override { return c_.fd; }

 private:
  bool wait(short events, std::chrono::milliseconds timeout) const;

  ClientConnection& c_;
  std::chrono::milliseconds readTimeout_;
  std::chrono::milliseconds writeTimeout_;
  SteadyClock::time_point deadline_;  // the whole request must be read by then
};

// The address as text; an IPv4 client on a dual-stack socket counts under its IPv4 form.
std::string addressText(const sockaddr_storage& addr, int& port);

// Reads what is there without waiting: >0 bytes, 0 at the end, -1 on error, -2 when the
// socket has nothing now (for TLS: OpenSSL wants to read or write first).
ssize_t readSome(ClientConnection& c, char* ptr, std::size_t size, bool* wantsWrite = nullptr);
ssize_t writeSome(ClientConnection& c, const char* ptr, std::size_t size,
                  bool* wantsRead = nullptr);

}  // namespace obelin::server
