/*
 * Decides byte by byte what a URL component may hold unescaped, and converts between raw bytes and
 * %XX text. The larger encode sets call the helpers of smaller ones, so a character added to a
 * helper also reaches the sets built on it.
 */
#include "url/percent_encoding.h"

#include <optional>

namespace obelin::url::detail {
namespace {

std::optional<int> hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

bool inC0Control(unsigned char c) {
  // Bytes from 0x80 up are included, so a UTF-8 sequence is escaped whole: "é" becomes "%C3%A9".
  return c < 0x20 || c > 0x7E;
}

bool inQuery(unsigned char c) {
  return inC0Control(c) || c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
}

bool inPath(unsigned char c) {
  return inQuery(c) || c == '?' || c == '^' || c == '`' || c == '{' || c == '}';
}

}  // namespace

bool inEncodeSet(unsigned char c, EncodeSet set) {
  switch (set) {
    case EncodeSet::C0Control:
      return inC0Control(c);
    case EncodeSet::Fragment:
      return inC0Control(c) || c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::Query:
      return inQuery(c);
    case EncodeSet::SpecialQuery:
      return inQuery(c) || c == '\'';
    case EncodeSet::Path:
      return inPath(c);
    case EncodeSet::Userinfo:
      return inPath(c) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
             (c >= '[' && c <= '^') || c == '|';
  }
  return true;
}

void percentEncodeAppend(std::string& out, std::string_view bytes, EncodeSet set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char ch : bytes) {
    auto c = static_cast<unsigned char>(ch);
    // No set holds '%', so text that already contains "%20" is not escaped twice.
    if (inEncodeSet(c, set)) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    } else {
      out += ch;
    }
  }
}

std::string percentDecode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    // Both digits must lie inside the input: in "a%4" the '%' is copied as it stands.
    if (input[i] == '%' && i + 2 < input.size()) {
      auto hi = hexValue(input[i + 1]);
      auto lo = hexValue(input[i + 2]);
      if (hi && lo) {
        out += static_cast<char>(*hi * 16 + *lo);
        // Decoded output is not scanned again: "%2541" gives "%41", not "A".
        i += 2;
        continue;
      }
    }
    out += input[i];
  }
  return out;
}

}  // namespace obelin::url::detail
