/*
 * Turns socket reads into one message per call. Each read goes through the splitter into ready_,
 * and next_ marks the first line not yet handled, so lines that arrived together are used up
 * before the socket is read again.
 */
#include "line_reader.h"

#include "json_line.h"

namespace obelin::ipc {

rt::Task<std::optional<nlohmann::json>> LineReader::readMessage() {
  while (!ended_) {
    while (next_ < ready_.size()) {
      SplitLine line = std::move(ready_[next_++]);
      if (!line.overLong && isBlankLine(line.text)) continue;
      std::optional<nlohmann::json> value;
      if (!line.overLong) value = parseJsonLine(line.text);
      // One bad line ends reading for good, even when more lines are ready.
      if (!value) ended_ = true;
      co_return value;
    }
    ready_.clear();
    next_ = 0;
    if (streamEnded_) break;
    auto [error, count] = co_await socket_.async_read_some(
        rt::asio::buffer(buffer_), rt::asio::as_tuple(rt::asio::use_awaitable));
    splitter_.feed(std::string_view(buffer_.data(), count), ready_);
    if (error) {
      // A last unfinished line is added here, and the loop serves it before streamEnded_ stops
      // further reads.
      splitter_.finish(ready_);
      streamEnded_ = true;
    }
  }
  ended_ = true;
  co_return std::nullopt;
}

}  // namespace obelin::ipc
