/*
 * Moves bytes between a client socket, plain or TLS, and its users. readSome and writeSome make
 * one attempt without waiting and report -2 when the socket isn't ready; ConnectionStream builds
 * blocking reads and writes for httplib on them, polling between attempts. Its reads first use up
 * what already lies in the connection's buffer.
 */
#include "http/client_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace obelin::server {

std::string addressText(const sockaddr_storage& addr, int& port) {
  char text[INET6_ADDRSTRLEN] = {};
  if (addr.ss_family == AF_INET) {
    const auto* a = reinterpret_cast<const sockaddr_in*>(&addr);
    ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
    port = ntohs(a->sin_port);
  } else if (addr.ss_family == AF_INET6) {
    const auto* a = reinterpret_cast<const sockaddr_in6*>(&addr);
    ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
    port = ntohs(a->sin6_port);
    // An IPv4 client on a dual-stack socket counts under its IPv4 address.
    if (std::strncmp(text, "::ffff:", 7) == 0 && std::strchr(text + 7, '.')) {
      return text + 7;
    }
  }
  return text;
}

ClientConnection::~ClientConnection() {
  // SSL_free doesn't close a descriptor set with SSL_set_fd, so the socket is closed separately,
  // after the TLS state that refers to it.
  if (ssl) SSL_free(ssl);
  if (fd >= 0) ::close(fd);
}

ssize_t readSome(ClientConnection& c, char* ptr, std::size_t size, bool* wantsWrite) {
  if (wantsWrite) *wantsWrite = false;
  if (c.ssl) {
    // OpenSSL takes an int length, so one call moves at most 1 MiB; the rest is left for later
    // calls.
    const int n = SSL_read(c.ssl, ptr, static_cast<int>(std::min<std::size_t>(size, 1 << 20)));
    if (n > 0) return n;
    const int err = SSL_get_error(c.ssl, n);
    if (err == SSL_ERROR_ZERO_RETURN) return 0;
    if (err == SSL_ERROR_WANT_READ) return -2;
    // TLS may have to send before it can read on. The flag tells the caller to poll for
    // writability, as waiting for input could stall.
    if (err == SSL_ERROR_WANT_WRITE) {
      if (wantsWrite) *wantsWrite = true;
      return -2;
    }
    return -1;
  }
  for (;;) {
    const auto n = ::recv(c.fd, ptr, size, 0);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? -2 : -1;
  }
}

ssize_t writeSome(ClientConnection& c, const char* ptr, std::size_t size, bool* wantsRead) {
  if (wantsRead) *wantsRead = false;
  if (c.ssl) {
    const int n = SSL_write(c.ssl, ptr, static_cast<int>(std::min<std::size_t>(size, 1 << 20)));
    if (n > 0) return n;
    const int err = SSL_get_error(c.ssl, n);
    if (err == SSL_ERROR_WANT_WRITE) return -2;
    if (err == SSL_ERROR_WANT_READ) {
      if (wantsRead) *wantsRead = true;
      return -2;
    }
    return -1;
  }
  for (;;) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error; otherwise SIGPIPE could end the
    // process.
    const auto n = ::send(c.fd, ptr, size, MSG_NOSIGNAL);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? -2 : -1;
  }
}

bool ConnectionStream::wait(short events, std::chrono::milliseconds timeout) const {
  const auto now = SteadyClock::now();
  auto until = now + timeout;
  // Waits for input also end at the request's deadline, so a client sending a byte at a time can't
  // stretch its body by renewing the read timeout.
  if (events & POLLIN) until = std::min(until, deadline_);
  if (until <= now) return false;
  pollfd p{c_.fd, events, 0};
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
  for (;;) {
    // The remainder is cut to whole milliseconds, so 0.4 ms would become 0 and poll wouldn't wait;
    // it is raised to 1.
    const int r = ::poll(&p, 1, static_cast<int>(std::max<std::int64_t>(ms, 1)));
    if (r < 0 && errno == EINTR) continue;
    return r > 0;
  }
}

bool ConnectionStream::is_readable() const {
  if (c_.used < c_.buffer.size()) return true;
  // Bytes OpenSSL has already decrypted don't show up in poll.
  if (c_.ssl && SSL_pending(c_.ssl) > 0) return true;
  return wait(POLLIN, readTimeout_);
}

bool ConnectionStream::is_writable() const {
  return wait(POLLOUT, writeTimeout_);
}

ssize_t ConnectionStream::read(char* ptr, size_t size) {
  if (c_.used < c_.buffer.size()) {
    const auto n = std::min(size, c_.buffer.size() - c_.used);
    std::memcpy(ptr, c_.buffer.data() + c_.used, n);
    c_.used += n;
    if (c_.used == c_.buffer.size()) {
      c_.buffer.clear();
      c_.used = 0;
    }
    return static_cast<ssize_t>(n);
  }
  for (;;) {
    bool wantsWrite = false;
    // Tries before waiting, for the same reason: data held inside OpenSSL would leave poll waiting
    // for nothing.
    const auto n = readSome(c_, ptr, size, &wantsWrite);
    if (n != -2) return n;
    if (!wait(wantsWrite ? POLLOUT : POLLIN, readTimeout_)) return -1;
  }
}

ssize_t ConnectionStream::write(const char* ptr, size_t size) {
  std::size_t done = 0;
  while (done < size) {
    bool wantsRead = false;
    // After a -2, done is unchanged, so SSL_write is repeated with the same pointer and length, as
    // OpenSSL requires by default.
    const auto n = writeSome(c_, ptr + done, size - done, &wantsRead);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n != -2 || !wait(wantsRead ? POLLIN : POLLOUT, writeTimeout_)) {
      // All or nothing: the caller gets the full size or -1, even if some bytes went out. Each
      // wait has its own timeout, so a slow client that keeps reading isn't cut off.
      return -1;
    }
  }
  return static_cast<ssize_t>(size);
}

void ConnectionStream::get_remote_ip_and_port(std::string& ip, int& port) const {
  ip = c_.address;
  port = c_.port;
}

void ConnectionStream::get_local_ip_and_port(std::string& ip, int& port) const {
  sockaddr_storage addr{};
  socklen_t len = sizeof addr;
  ip.clear();
  port = 0;
  if (::getsockname(c_.fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
    ip = addressText(addr, port);
  }
}

}  // namespace obelin::server
