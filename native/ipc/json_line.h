#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace obelin::ipc {

// Values nested deeper than this are refused like malformed JSON: copying or
// writing them back would recurse once per level and could exhaust the stack.
inline constexpr std::size_t kMaxJsonDepth = 512;

// Parses one line of JSON (white space around it allowed); nullopt when it is
// not valid JSON or nests too deep.
std::optional<nlohmann::json> parseJsonLine(std::string_view line);

}  // namespace obelin::ipc
