/*
 * Reads and writes IP addresses as URL hosts spell them. For IPv4, a name is split on dots and its
 * last label decides whether it has to be an address; the parser then turns the parts into numbers
 * and packs them into 32 bits. For IPv6, one pass fills eight 16-bit pieces from the left, and the
 * pieces found after "::" are moved to the end afterwards. The parsers report bad input as
 * nullopt, and the writers give one fixed spelling per address.
 */
#include "url/ip_address.h"

#include <cstddef>
#include <vector>

#include "url/ascii.h"

namespace obelin::url::detail {
namespace {

std::optional<unsigned> digitValue(char c, unsigned radix) {
  unsigned v;
  if (c >= '0' && c <= '9') {
    v = static_cast<unsigned>(c - '0');
  } else if (c >= 'a' && c <= 'f') {
    v = static_cast<unsigned>(c - 'a' + 10);
  } else if (c >= 'A' && c <= 'F') {
    v = static_cast<unsigned>(c - 'A' + 10);
  } else {
    return std::nullopt;
  }
  if (v >= radix) return std::nullopt;
  return v;
}

// Values past 2^32 are clamped: they fail the range checks all the same.
std::optional<std::uint64_t> parseIpv4Number(std::string_view input) {
  if (input.empty()) return std::nullopt;
  unsigned radix = 10;
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  // One more step from 2^40 in radix 16 only reaches about 2^44, so the sum cannot overflow
  // however many digits follow.
  constexpr std::uint64_t kClamp = std::uint64_t{1} << 40;
  for (char c : input) {
    auto d = digitValue(c, radix);
    if (!d) return std::nullopt;
    value = value * radix + *d;
    if (value > kClamp) value = kClamp;
  }
  // A bare "0x" has no digits left and yields 0.
  return value;
}

std::vector<std::string_view> splitOnDots(std::string_view input) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    auto dot = input.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(input.substr(start));
      return parts;
    }
    parts.push_back(input.substr(start, dot - start));
    start = dot + 1;
  }
}

// Drops the empty label a trailing dot leaves, unless it is the only one.
void dropTrailingEmpty(std::vector<std::string_view>& parts) {
  if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
}

}  // namespace

bool endsInNumber(std::string_view domain) {
  auto parts = splitOnDots(domain);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  auto last = parts.back();
  bool allDigits = !last.empty();
  for (char c : last) allDigits = allDigits && isAsciiDigit(c);
  // All-digit labels count even when they don't parse: "09" is not valid octal, so "example.09"
  // goes on to parseIpv4 and is refused instead of passing as a domain.
  return allDigits || parseIpv4Number(last).has_value();
}

std::optional<std::uint32_t> parseIpv4(std::string_view input) {
  auto parts = splitOnDots(input);
  dropTrailingEmpty(parts);
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (auto part : parts) {
    auto n = parseIpv4Number(part);
    if (!n) return std::nullopt;
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  // The last part covers the bytes the others leave. With two parts it has 8 * 3 = 24 bits, so
  // "127.1" gives (127 << 24) + 1, which is 127.0.0.1.
  auto lastBits = 8 * (5 - numbers.size());
  if (numbers.back() >= (std::uint64_t{1} << lastBits)) return std::nullopt;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    address += numbers[i] << (8 * (3 - i));
  }
  return static_cast<std::uint32_t>(address);
}

std::string serializeIpv4(std::uint32_t address) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift > 0) out += '.';
  }
  return out;
}

std::optional<Ipv6Address> parseIpv6(std::string_view input) {
  Ipv6Address address{};
  std::size_t pieceIndex = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  auto at = [&](std::size_t i) -> char { return i < input.size() ? input[i] : '\0'; };
  auto atEnd = [&] { return p >= input.size(); };

  if (at(p) == ':') {
    if (at(p + 1) != ':') return std::nullopt;
    p += 2;
    // The piece skipped here stays zero, so "::" stands for at least one zero piece; compress is
    // the index just after it.
    compress = ++pieceIndex;
  }
  while (!atEnd()) {
    if (pieceIndex == 8) return std::nullopt;
    if (at(p) == ':') {
      if (compress) return std::nullopt;
      ++p;
      compress = ++pieceIndex;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && !atEnd() && digitValue(at(p), 16)) {
      value = value * 16 + *digitValue(at(p), 16);
      ++p;
      ++length;
    }
    if (at(p) == '.' && !atEnd()) {
      // An embedded IPv4 address fills the last two pieces.
      if (length == 0) return std::nullopt;
      // The digits just read as hex were really the first decimal number, so step back and read
      // them again.
      p -= length;
      if (pieceIndex > 6) return std::nullopt;
      int numbersSeen = 0;
      while (!atEnd()) {
        std::optional<unsigned> piece;
        if (numbersSeen > 0) {
          if (at(p) != '.' || numbersSeen >= 4) return std::nullopt;
          ++p;
        }
        if (!isAsciiDigit(at(p))) return std::nullopt;
        while (isAsciiDigit(at(p))) {
          auto digit = static_cast<unsigned>(at(p) - '0');
          if (!piece) {
            piece = digit;
          } else if (*piece == 0) {
            // A digit after a leading zero is refused: unlike parseIpv4, this form has no octal.
            return std::nullopt;
          } else {
            piece = *piece * 10 + digit;
          }
          if (*piece > 255) return std::nullopt;
          ++p;
        }
        // Two numbers share one piece: 192 then 168 gives 192 * 256 + 168 = 0xC0A8.
        address[pieceIndex] = static_cast<std::uint16_t>(address[pieceIndex] * 0x100 + *piece);
        ++numbersSeen;
        if (numbersSeen == 2 || numbersSeen == 4) ++pieceIndex;
      }
      if (numbersSeen != 4) return std::nullopt;
      break;
    }
    if (at(p) == ':' && !atEnd()) {
      ++p;
      if (atEnd()) return std::nullopt;
    } else if (!atEnd()) {
      return std::nullopt;
    }
    address[pieceIndex] = static_cast<std::uint16_t>(value);
    ++pieceIndex;
  }
  if (compress) {
    // Moves the pieces read after "::" to the end, last one first. For "1::2", compress is 2 and
    // pieceIndex is 3, so a single swap exchanges address[7] with address[2] and leaves zeros
    // between.
    auto swaps = pieceIndex - *compress;
    pieceIndex = 7;
    while (pieceIndex != 0 && swaps > 0) {
      std::swap(address[pieceIndex], address[*compress + swaps - 1]);
      --pieceIndex;
      --swaps;
    }
  } else if (pieceIndex != 8) {
    return std::nullopt;
  }
  return address;
}

std::string serializeIpv6(const Ipv6Address& address) {
  // The first longest run of zero pieces, if at least two long.
  std::optional<std::size_t> compress;
  std::size_t bestLength = 1;
  for (std::size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < 8 && address[end] == 0) ++end;
    if (end - i > bestLength) {
      bestLength = end - i;
      compress = i;
    }
    i = end;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < 8; ++i) {
    if (compress && i == *compress) {
      // The piece before the run has already written its own colon, so one more completes the
      // "::".
      out += i == 0 ? "::" : ":";
      i += bestLength - 1;
      continue;
    }
    auto piece = address[i];
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      auto nibble = (piece >> shift) & 0xF;
      // Leading zeros are skipped, but the last nibble is written regardless, so a zero piece
      // gives "0".
      if (nibble != 0 || started || shift == 0) {
        out += kHex[nibble];
        started = true;
      }
    }
    if (i != 7) out += ':';
  }
  return out;
}

}  // namespace obelin::url::detail
