#pragma once

// Splits a byte stream into lines of at most a given length. A longer line is
// discarded up to its line feed and reported once as over-long, so a peer can
// never make the reader hold more than the limit.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace obelin::ipc {

inline constexpr std::size_t kMaxLineBytes = 1'048'576;

struct SplitLine {
  std::string text;       // without the line feed; empty when over-long
  bool overLong = false;  // the line exceeded the limit and was dropped
};

class LineSplitter {
 public:
  explicit LineSplitter(std::size_t maxBytes = kMaxLineBytes) : max_(maxBytes) {}

  // Appends complete lines found in `bytes` to `out`.
  void feed(std::string_view bytes, std::vector<SplitLine>& out);

  // End of stream: a last line without a line feed still counts.
  void finish(std::vector<SplitLine>& out);

 private:
  std::size_t max_;
  std::string pending_;
  bool discarding_ = false;
};

// True when the text holds only white space (space, tab, LF, FF, CR).
bool isBlankLine(std::string_view line);

}  // namespace obelin::ipc
