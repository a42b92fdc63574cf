/*
 * Lets the first process to take a lock file run as the primary and turns a later launch into a
 * message to it. acquire comes first, because the outcome of the lock fixes the role. The primary
 * then calls listen, whose accept loop starts one serveHandOver coroutine per connection; a
 * secondary calls handOver, a blocking client that sends one line and waits for the reply. The two
 * sides meet at a socket path beside the lock file.
 */
#include "single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>
#include <thread>

#include "build_config.h"
#include "runtime.h"

namespace obelin::shell {

namespace asio = rt::asio;
using local = asio::local::stream_protocol;
using namespace std::chrono_literals;

namespace {

// A line with no newline within 65536 bytes makes the read fail instead of growing the buffer
// further.
constexpr std::size_t kMaxHandOver = 64 * 1024;

std::string errnoText(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

// SO_PEERCRED returns the user id the kernel recorded for the connection, so the sender does not
// state it itself. A failed lookup counts as a different user.
bool peerIsSameUser(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

// A later launch sends one JSON line; the first instance answers "ok".
rt::Task<void> serveHandOver(local::socket socket, std::function<void()> onHandOver) {
  if (!peerIsSameUser(socket.native_handle())) co_return;
  std::string line;
  auto readLine = asio::async_read_until(socket, asio::dynamic_buffer(line, kMaxHandOver), '\n',
                                         asio::as_tuple(asio::use_awaitable));
  auto got = co_await rt::withTimeout(std::move(readLine), 5s);
  if (!got || std::get<0>(*got)) co_return;
  // The arguments and directory are read but not used: a hand-over only shows the vault.
  if (nlohmann::json::parse(line.substr(0, std::get<1>(*got)), nullptr, false).is_discarded()) {
    co_return;
  }
  // The handler returns before the reply goes out, so a launch that reads ok knows it has already
  // run.
  onHandOver();
  co_await asio::async_write(socket, asio::buffer("ok\n", 3), asio::as_tuple(asio::use_awaitable));
}

}  // namespace

struct SingleInstance::Listener {
  local::acceptor acceptor{rt::context()};
};

std::expected<std::unique_ptr<SingleInstance>, std::string> SingleInstance::acquire(
    const std::filesystem::path& runtimeDir) {
  const std::string id(build::appId);
  const auto lockPath = runtimeDir / (id + ".lock");
  const auto socketPath = runtimeDir / (id + ".sock");
  // An equal length is refused too, because sun_path must also hold the closing zero; handOver can
  // then copy the path whole.
  if (socketPath.native().size() >= sizeof(sockaddr_un{}.sun_path)) {
    return std::unexpected(socketPath.string() + ": path too long for a socket");
  }
  const int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(errnoText(lockPath.string()));
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    return std::unique_ptr<SingleInstance>(new SingleInstance(Role::Primary, fd, socketPath));
  }
  // EWOULDBLOCK alone means another holder; other errors are failures. The text is built before
  // close, which may change errno.
  if (errno != EWOULDBLOCK) {
    const std::string error = errnoText(lockPath.string());
    close(fd);
    return std::unexpected(error);
  }
  return std::unique_ptr<SingleInstance>(new SingleInstance(Role::Secondary, fd, socketPath));
}

// Closing the acceptor ends the accept loop, and closing the descriptor drops the lock if this
// instance held it.
SingleInstance::~SingleInstance() {
  if (listener_) {
    boost::system::error_code ec;
    listener_->acceptor.close(ec);
  }
  if (lockFd_ >= 0) close(lockFd_);
}

std::expected<void, std::string> SingleInstance::handOver(
    const std::vector<std::string>& args) const {
  char cwd[4096];
  const nlohmann::json message{{"args", args}, {"cwd", getcwd(cwd, sizeof cwd) ? cwd : ""}};
  const std::string line = message.dump() + "\n";

  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, socketPath_.c_str(), sizeof addr.sun_path - 1);

  // The first instance may hold the lock but not listen yet: try for a few seconds.
  std::string lastError;
  // 50 tries with 100 ms pauses give about five seconds. A failed connect closes its socket and
  // the next try makes a new one.
  for (int attempt = 0; attempt < 50; ++attempt) {
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return std::unexpected(errnoText("socket"));
    if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      const timeval limit{5, 0};
      setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
      const bool sent = write(s, line.data(), line.size()) == static_cast<ssize_t>(line.size());
      char ack[3] = {};
      const bool acked = sent && read(s, ack, sizeof ack) == 3 && std::memcmp(ack, "ok\n", 3) == 0;
      close(s);
      if (acked) return {};
      return std::unexpected("the running Obelin did not answer");
    }
    lastError = errnoText(socketPath_.string());
    close(s);
    std::this_thread::sleep_for(100ms);
  }
  return std::unexpected(lastError);
}

std::expected<void, std::string> SingleInstance::listen(std::function<void()> onHandOver) {
  listener_ = std::make_shared<Listener>();
  ::unlink(socketPath_.c_str());  // a stale socket from a crashed run; we hold the lock
  boost::system::error_code ec;
  // Bind creates the socket file with mode 0777 less this mask, which leaves 0600. The mask
  // belongs to the whole process, so it is restored straight after.
  const mode_t oldMask = umask(0177);
  listener_->acceptor.open(local(), ec);
  if (!ec) listener_->acceptor.bind(local::endpoint(socketPath_.native()), ec);
  umask(oldMask);
  if (!ec) listener_->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return std::unexpected(socketPath_.string() + ": " + ec.message());

  // The lambda captures nothing and takes its state as parameters, which live in the coroutine
  // frame after the temporary lambda is gone. The shared listener can also outlast the
  // SingleInstance.
  rt::spawn(
      [](std::shared_ptr<Listener> l, std::function<void()> handler) -> rt::Task<void> {
        for (;;) {
          auto [error, socket] =
              co_await l->acceptor.async_accept(asio::as_tuple(asio::use_awaitable));
          if (error == asio::error::operation_aborted || !l->acceptor.is_open()) co_return;
          if (error) continue;
          rt::spawn(serveHandOver(std::move(socket), handler), "hand-over failed");
        }
      }(listener_, std::move(onHandOver)),
      "single-instance listener stopped");
  return {};
}

}  // namespace obelin::shell
