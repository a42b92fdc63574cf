/*
 * Moves bytes between file descriptors and queues on two threads, so blocking reads and writes
 * stay off the event loop. Both threads hold references to their queues, which must outlive them.
 */
#include "stdio_lines.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <vector>

#include "stdio_write.h"

namespace obelin::mcp {

std::jthread startLineReader(int fd, rt::AsyncQueue<ipc::SplitLine>& lines) {
  return std::jthread([fd, &lines] {
    ipc::LineSplitter splitter;
    std::vector<ipc::SplitLine> found;
    std::array<char, 65536> buffer{};
    for (;;) {
      const ssize_t n = ::read(fd, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      splitter.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)), found);
      for (auto& line : found) lines.push(std::move(line));
      found.clear();
    }
    // Input has ended, so whatever the splitter still holds must be queued before the close.
    splitter.finish(found);
    for (auto& line : found) lines.push(std::move(line));
    lines.close();
  });
}

std::jthread startLineWriter(int fd, rt::BlockingQueue<std::string>& out) {
  return std::jthread([fd, &out] {
    bool broken = false;
    std::string batch;
    // An empty takeAll ends the thread. After a failed write the loop still drains the queue but
    // writes nothing more.
    for (auto items = out.takeAll(); !items.empty(); items = out.takeAll()) {
      batch.clear();
      for (auto& text : items) batch.append(text).push_back('\n');
      if (!broken) broken = !ipc::writeAll(fd, batch.data(), batch.size());
    }
  });
}

}  // namespace obelin::mcp
