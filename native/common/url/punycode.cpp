/*
 * Turns one label of code points into Punycode's ASCII form. The ASCII characters are copied
 * first; then each pass over the label picks the smallest code point not yet written and emits,
 * for each place it occurs, the distance from the previous insertion. adapt() derives the digit
 * thresholds for the next number from the size of the last one.
 */
#include "url/punycode.h"

#include <cstdint>
#include <limits>

namespace obelin::url::detail {
namespace {

constexpr std::uint64_t kBase = 36;
constexpr std::uint64_t kTMin = 1;
constexpr std::uint64_t kTMax = 26;
constexpr std::uint64_t kSkew = 38;
constexpr std::uint64_t kDamp = 700;
constexpr std::uint64_t kInitialBias = 72;
constexpr char32_t kInitialN = 0x80;

char digit(std::uint64_t d) {
  return static_cast<char>(d < 26 ? 'a' + d : '0' + (d - 26));
}

std::uint64_t adapt(std::uint64_t delta, std::uint64_t numPoints, bool first) {
  delta = first ? delta / kDamp : delta / 2;
  delta += delta / numPoints;
  std::uint64_t k = 0;
  while (delta > ((kBase - kTMin) * kTMax) / 2) {
    delta /= kBase - kTMin;
    k += kBase;
  }
  return k + (kBase - kTMin + 1) * delta / (delta + kSkew);
}

}  // namespace

// 64-bit arithmetic: delta stays far below overflow for any label that fits
// in memory, so the RFC's overflow checks are not needed.
std::string punycodeEncode(std::u32string_view label) {
  std::string out;
  for (char32_t c : label) {
    if (c < 0x80) out += static_cast<char>(c);
  }
  const std::size_t basic = out.size();
  std::size_t handled = basic;
  // Written only after at least one ASCII character, so a label without any starts straight with
  // digits.
  if (basic > 0) out += '-';

  char32_t n = kInitialN;
  std::uint64_t delta = 0;
  std::uint64_t bias = kInitialBias;
  while (handled < label.size()) {
    char32_t m = std::numeric_limits<char32_t>::max();
    for (char32_t c : label) {
      if (c >= n && c < m) m = c;
    }
    // Each skipped code point stands for handled + 1 insertion places. For "bücher" this adds
    // (0xFC - 0x80) * 6 = 744, the "b" before the "ü" makes it 745, and the digits come out as
    // "kva".
    delta += static_cast<std::uint64_t>(m - n) * (handled + 1);
    n = m;
    for (char32_t c : label) {
      if (c < n) ++delta;
      if (c != n) continue;
      auto q = delta;
      for (std::uint64_t k = kBase;; k += kBase) {
        std::uint64_t t = k <= bias ? kTMin : (k >= bias + kTMax ? kTMax : k - bias);
        if (q < t) break;
        out += digit(t + (q - t) % (kBase - t));
        q = (q - t) / (kBase - t);
      }
      out += digit(q);
      bias = adapt(delta, handled + 1, handled == basic);
      delta = 0;
      ++handled;
    }
    ++delta;
    ++n;
  }
  return out;
}

}  // namespace obelin::url::detail
