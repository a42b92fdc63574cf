/*
 * Cuts arriving bytes at line feeds. Between calls, pending_ carries the start of an unfinished
 * line, and discarding_ remembers that the current line has outgrown the limit.
 */
#include "line_splitter.h"

namespace obelin::ipc {

void LineSplitter::feed(std::string_view bytes, std::vector<SplitLine>& out) {
  while (!bytes.empty()) {
    const std::size_t lf = bytes.find('\n');
    const std::string_view chunk = bytes.substr(0, lf);
    if (!discarding_) {
      // Checked before appending, so pending_ never exceeds the limit: with a limit of 4, "ab" and
      // then "cd" fit, and one more byte starts discarding.
      if (pending_.size() + chunk.size() > max_) {
        discarding_ = true;
        // Swapping frees the memory, which clear() need not do.
        std::string{}.swap(pending_);
      } else {
        pending_.append(chunk);
      }
    }
    if (lf == std::string_view::npos) return;
    if (discarding_) {
      out.push_back({{}, true});
      discarding_ = false;
    } else {
      out.push_back({std::move(pending_), false});
      // A moved-from string has unspecified content, so it is emptied before the next line.
      pending_.clear();
    }
    bytes.remove_prefix(lf + 1);
  }
}

void LineSplitter::finish(std::vector<SplitLine>& out) {
  if (discarding_) {
    out.push_back({{}, true});
  } else if (!pending_.empty()) {
    out.push_back({std::move(pending_), false});
  }
  discarding_ = false;
  pending_.clear();
}

bool isBlankLine(std::string_view line) {
  return line.find_first_not_of(" \t\n\f\r") == std::string_view::npos;
}

}  // namespace obelin::ipc
