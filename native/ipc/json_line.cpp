/*
 * Parses a line in an order that matters: the nesting is measured by a flat scan before the parser
 * builds any value, so text that is too deep never becomes one.
 */
#include "json_line.h"

namespace obelin::ipc {

namespace {

// Brackets inside strings do not count, and an escaped quote does not end a string. The 512th open
// level passes and the 513th fails. Mismatched brackets are left to the parser.
bool nestingWithinLimit(std::string_view text) {
  std::size_t depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

}  // namespace

std::optional<nlohmann::json> parseJsonLine(std::string_view line) {
  const auto start = line.find_first_not_of(" \t\n\f\r");
  if (start == std::string_view::npos) return std::nullopt;
  line.remove_prefix(start);
  while (!line.empty() && line.back() == '\f') line.remove_suffix(1);
  if (!nestingWithinLimit(line)) return std::nullopt;
  // The last argument turns a syntax error into a discarded value instead of an exception.
  nlohmann::json value = nlohmann::json::parse(line, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

}  // namespace obelin::ipc
