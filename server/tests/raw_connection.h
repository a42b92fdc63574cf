#pragma once

#include <chrono>
#include <string>

namespace obelin::server::testing {

// A plain TCP connection to the test server from a chosen loopback address, for requests
// no HTTP client library would send.
class RawConnection {
 public:
  RawConnection(int port, const std::string& from = "127.0.0.1");
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return fd_ >= 0; }
  bool send(const std::string& bytes);
  // Everything until the server closes, `enough` bytes arrive or the wait ends.
  std::string receive(std::chrono::milliseconds wait, std::size_t enough = 1 << 20);
  // The status of the answer that arrives within `wait`, or 0.
  int status(std::chrono::milliseconds wait);
  // True when the server has closed the connection within `wait`.
  bool closedWithin(std::chrono::milliseconds wait);

 private:
  int fd_ = -1;
};

}  // namespace obelin::server::testing
