#pragma once

// Plain blocking sockets and child processes, to talk to Obelin the way an
// outside program does (and misbehave where a test needs it).

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "test_desktop.h"

namespace obelin::testing {

class RawSocket {
 public:
  explicit RawSocket(int fd = -1) : fd_(fd) {}
  ~RawSocket();
  RawSocket(RawSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  RawSocket& operator=(RawSocket&&) = delete;

  static RawSocket connectTo(const std::filesystem::path& path);
  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  bool send(std::string_view bytes);
  // One line without its line feed; nullopt at the end of the stream or
  // when nothing came within `wait`.
  std::optional<std::string> readLine(std::chrono::milliseconds wait = std::chrono::seconds(10));
  // True when the other side closed (end of stream) within `wait`.
  bool closedWithin(std::chrono::milliseconds wait);

 private:
  int fd_;
  std::string buffer_;
};

// The path the test desktop listens on.
std::filesystem::path pipePathFor(const TempFolders& folders);

// Sends hello and auth with `token` and returns the server's last answer line.
std::optional<std::string> rawHandshake(RawSocket& socket, const std::string& token,
                                        const std::string& role = "mcp");

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// A child process with its standard streams on pipes: the built program file
// unless `program` names another.
class Child {
 public:
  Child(const std::vector<std::string>& args, const std::vector<std::string>& environment,
        const std::filesystem::path& program = {});
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool write(std::string_view bytes);
  void closeInput();
  int pid() const { return pid_; }
  // Reads until `count` bytes arrived or the output ended.
  std::string readOut(std::size_t count, std::chrono::milliseconds wait = std::chrono::seconds(15));
  std::optional<std::string> readOutLine(std::chrono::milliseconds wait = std::chrono::seconds(15));
  // Closes the input if still open, collects the rest and the exit status.
  RunResult finish();

 private:
  int pid_ = -1;
  int in_ = -1, out_ = -1, err_ = -1;
  std::string outBuffer_;
};

// A native-messaging frame: 4-byte little-endian length, then the text.
std::string nativeFrame(std::string_view text);
// The next frame's body from the child's output; nullopt when it ended.
std::optional<std::string> readNativeFrame(
    Child& child, std::chrono::milliseconds wait = std::chrono::seconds(15));

RunResult runObelin(const std::vector<std::string>& args,
                    const std::vector<std::string>& environment, std::string_view input);

}  // namespace obelin::testing
