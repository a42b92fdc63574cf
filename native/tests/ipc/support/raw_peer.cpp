/*
 * Talks to the program under test from outside, over a bare Unix socket or through the pipes of a
 * child process. Both ways share two helpers: fill() waits for bytes and appends them to a buffer,
 * and takeLine() cuts lines off its front. The buffer belongs to the socket or child and outlives
 * each call, so bytes read too early are there for the next read. A child is run by writing its
 * input, then calling finish(), which closes the input, drains both outputs and reaps the process.
 */
#include "raw_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <nlohmann/json.hpp>

#include "handshake_proof.h"
#include "pipe_location.h"
#include "random_hex.h"

namespace obelin::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Reads what is there into `buffer`; false at the end of the stream or on timeout.
bool fill(int fd, std::string& buffer, Clock::time_point deadline, bool* ended = nullptr) {
  // The remainder is cut to whole milliseconds, so less than 1 ms left counts as a timeout, and a
  // wait of zero reads nothing from the descriptor.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  pollfd p{fd, POLLIN, 0};
  if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
  char chunk[65536];
  const ssize_t n = ::read(fd, chunk, sizeof chunk);
  // A read error, such as a reset connection, counts as the end just like a clean close. A timeout
  // leaves `ended` alone, which is how closedWithin() tells the two apart.
  if (n <= 0) {
    if (ended) *ended = true;
    return false;
  }
  buffer.append(chunk, static_cast<std::size_t>(n));
  return true;
}

// Looks in the buffer before reading, so a line that came in with an earlier read is returned even
// when `wait` is zero. With "a\nb" buffered it returns "a" and leaves "b", which stays there until
// its line feed arrives.
std::optional<std::string> takeLine(int fd, std::string& buffer, std::chrono::milliseconds wait) {
  const auto deadline = Clock::now() + wait;
  for (;;) {
    if (const auto lf = buffer.find('\n'); lf != std::string::npos) {
      std::string line = buffer.substr(0, lf);
      buffer.erase(0, lf + 1);
      return line;
    }
    if (!fill(fd, buffer, deadline)) return std::nullopt;
  }
}

}  // namespace

RawSocket::~RawSocket() {
  if (fd_ >= 0) ::close(fd_);
}

RawSocket RawSocket::connectTo(const std::filesystem::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return RawSocket(-1);
  }
  return RawSocket(fd);
}

bool RawSocket::send(std::string_view bytes) {
  while (!bytes.empty()) {
    // With MSG_NOSIGNAL a closed peer makes this call fail; otherwise SIGPIPE would end the whole
    // test process. One call may take only part of the bytes, hence the loop.
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::optional<std::string> RawSocket::readLine(std::chrono::milliseconds wait) {
  return takeLine(fd_, buffer_, wait);
}

// Incoming data does not end the wait; it is kept in buffer_ for a later readLine(). A false
// result takes the full `wait`.
bool RawSocket::closedWithin(std::chrono::milliseconds wait) {
  const auto deadline = Clock::now() + wait;
  bool ended = false;
  while (!ended && Clock::now() < deadline) fill(fd_, buffer_, deadline, &ended);
  return ended;
}

std::filesystem::path pipePathFor(const TempFolders& folders) {
  return *ipc::pipePath(folders.env());
}

std::optional<std::string> rawHandshake(RawSocket& socket, const std::string& token,
                                        const std::string& role) {
  const std::string clientNonce = randomHex(ipc::kNonceBytes);
  socket.send(
      nlohmann::json{{"type", "hello"}, {"role", role}, {"client", "raw"}, {"nonce", clientNonce}}
          .dump() +
      "\n");
  const auto challenge = socket.readLine();
  if (!challenge) return std::nullopt;
  const auto offer = nlohmann::json::parse(*challenge);
  // A refusal takes the place of the challenge and is handed back as it came, so that a test can
  // check its text.
  if (offer["type"] != "challenge") return challenge;
  // Role and client nonce must be the ones sent in the hello; the other nonce comes from the
  // challenge.
  const std::string proof =
      ipc::handshakeProof(token, "client", role, clientNonce, offer["nonce"].get<std::string>());
  socket.send(nlohmann::json{{"type", "auth"}, {"proof", proof}}.dump() + "\n");
  return socket.readLine();
}

Child::Child(const std::vector<std::string>& args, const std::vector<std::string>& environment,
             const std::filesystem::path& program) {
  int in[2], out[2], err[2];
  // Close-on-exec keeps the parent's pipe ends out of the child. If the child inherited the write
  // end of its own input, it would never see that input end. The copies made by dup2 below do not
  // carry the flag and so survive the exec.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  // posix_spawn takes arrays of writable char pointers. These point into the copied strings, which
  // therefore must stay unchanged until the spawn is done.
  std::vector<std::string> argv = args;
  std::vector<char*> argp;
  for (auto& a : argv) argp.push_back(a.data());
  argp.push_back(nullptr);
  std::vector<std::string> envCopy = environment;
  std::vector<char*> envp;
  for (auto& e : envCopy) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string file =
      program.empty() ? std::string(OBELIN_BIN_DIR) + "/obelin" : program.string();
  // The first argument is replaced by the path of the program file, so `args` needs at least one
  // entry, whatever its text.
  argp[0] = const_cast<char*>(file.c_str());
  posix_spawn(&pid_, file.c_str(), &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // Only the parent's ends are kept. With a write end of the child's output still open here,
  // reading would not reach the end of the stream after the child exits.
  in_ = in[1];
  out_ = out[0];
  err_ = err[0];
}

Child::~Child() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  for (int fd : {in_, out_, err_}) {
    if (fd >= 0) ::close(fd);
  }
}

bool Child::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(in_, bytes.data(), bytes.size());
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void Child::closeInput() {
  if (in_ >= 0) ::close(in_);
  // The -1 makes a second call, and the destructor after it, skip the descriptor.
  in_ = -1;
}

std::string Child::readOut(std::size_t count, std::chrono::milliseconds wait) {
  const auto deadline = Clock::now() + wait;
  // Stops early at the end of the output or on timeout, so the result can be shorter than `count`.
  // Surplus bytes stay buffered for the next read.
  while (outBuffer_.size() < count && fill(out_, outBuffer_, deadline)) {
  }
  std::string taken = outBuffer_.substr(0, count);
  outBuffer_.erase(0, taken.size());
  return taken;
}

std::optional<std::string> Child::readOutLine(std::chrono::milliseconds wait) {
  return takeLine(out_, outBuffer_, wait);
}

RunResult Child::finish() {
  // The end of input is what tells the child to finish. Its output is drained before waitpid(),
  // because a child blocked on a full pipe would never exit.
  closeInput();
  RunResult result;
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (fill(out_, outBuffer_, deadline)) {
  }
  result.out = std::exchange(outBuffer_, {});
  while (fill(err_, result.err, deadline)) {
  }
  int status = 0;
  waitpid(pid_, &status, 0);
  // Once reaped, the number may go to another process, so the destructor must not signal it.
  pid_ = -1;
  // Death by a signal is reported the way shells do: SIGKILL, number 9, gives 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::string nativeFrame(std::string_view text) {
  const auto n = static_cast<std::uint32_t>(text.size());
  // Lowest byte first: a text of 300 bytes (0x012C) starts with 2C 01 00 00.
  std::string frame{char(n & 0xFF), char(n >> 8 & 0xFF), char(n >> 16 & 0xFF),
                    char(n >> 24 & 0xFF)};
  return frame.append(text);
}

std::optional<std::string> readNativeFrame(Child& child, std::chrono::milliseconds wait) {
  const std::string prefix = child.readOut(4, wait);
  if (prefix.size() < 4) return std::nullopt;
  // Without the cast to unsigned char, a byte from 0x80 up could be sign-extended and set all the
  // higher bits of the length.
  const auto byte = [&](int i) { return std::uint32_t(static_cast<unsigned char>(prefix[i])); };
  const std::uint32_t length = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
  // The body gets a fresh `wait` of its own, so a call can take up to twice that time.
  std::string body = child.readOut(length, wait);
  if (body.size() < length) return std::nullopt;
  return body;
}

RunResult runObelin(const std::vector<std::string>& args,
                    const std::vector<std::string>& environment, std::string_view input) {
  Child child(args, environment);
  child.write(input);
  return child.finish();
}

}  // namespace obelin::testing
