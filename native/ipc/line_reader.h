#pragma once

#include <array>
#include <boost/asio/local/stream_protocol.hpp>
#include <deque>
#include <nlohmann/json.hpp>
#include <optional>

#include "line_splitter.h"
#include "runtime.h"

namespace obelin::ipc {

using Socket = rt::asio::local::stream_protocol::socket;

// Reads line-framed JSON messages from a socket.
class LineReader {
 public:
  explicit LineReader(Socket& socket) : socket_(socket) {}

  // The next message; nullopt is the end of the connection: end of stream,
  // a line over 1 MiB, a line that is not JSON, or a read error. Blank lines
  // are skipped.
  rt::Task<std::optional<nlohmann::json>> readMessage();

 private:
  Socket& socket_;
  LineSplitter splitter_;
  std::vector<SplitLine> ready_;
  std::size_t next_ = 0;
  bool streamEnded_ = false;
  bool ended_ = false;
  std::array<char, 8192> buffer_{};
};

}  // namespace obelin::ipc
