#include "url/piecewise_label.h"

#include "url/ascii.h"
#include "url/libidn2_label.h"
#include "url/punycode.h"
#include "utf8.h"

namespace obelin::url::detail {
namespace {

// Whole blocks, none of whose characters UTS #46 maps; code points not yet
// assigned in them pass too.
bool isPictograph(char32_t c) {
  return (c >= 0x2190 && c <= 0x21FF) || (c >= 0x2600 && c <= 0x27BF) ||
         (c >= 0x2B00 && c <= 0x2BFF) || (c >= 0x1F300 && c <= 0x1F64F) ||
         (c >= 0x1F680 && c <= 0x1F6FF) || (c >= 0x1F900 && c <= 0x1F9FF) ||
         (c >= 0x1FA70 && c <= 0x1FAFF);
}

// Variation selectors: UTS #46 drops them.
bool isVariationSelector(char32_t c) {
  return c >= 0xFE00 && c <= 0xFE0F;
}

// Hebrew, Arabic and the other right-to-left scripts.
bool isRightToLeft(char32_t c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
         (c >= 0xFE70 && c <= 0xFEFF) || (c >= 0x10800 && c <= 0x10FFF) ||
         (c >= 0x1E800 && c <= 0x1EFFF);
}

// Maps one run of non-ASCII text and appends it. Cutting before ASCII
// characters and around pictographs keeps normalisation intact: neither
// composes with what comes before it.
bool appendMappedRun(std::u32string& out, std::string& run) {
  if (run.empty()) return true;
  auto text = libidn2Mapped(run);
  run.clear();
  // A run that maps to a dot (U+2024) would split the label; refuse it.
  if (!text || text->find('.') != std::string::npos) return false;
  for (std::size_t pos = 0; pos < text->size();) out += utf8::next(*text, pos);
  return true;
}

bool isAscii(std::u32string_view text) {
  for (char32_t c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> piecewiseLabelToAscii(std::string_view label) {
  std::u32string mapped;
  std::string run;
  for (std::size_t pos = 0; pos < label.size();) {
    auto c = utf8::next(label, pos);
    if (isRightToLeft(c)) return std::nullopt;
    if (isVariationSelector(c)) continue;
    if (c >= 0x80 && !isPictograph(c)) {
      utf8::append(run, c);
      continue;
    }
    if (!appendMappedRun(mapped, run)) return std::nullopt;
    mapped += c < 0x80 ? static_cast<char32_t>(asciiLower(static_cast<int>(c))) : c;
  }
  if (!appendMappedRun(mapped, run)) return std::nullopt;
  // An ACE prefix here could only be fake: the label was not ASCII.
  if (mapped.starts_with(U"xn--")) return std::nullopt;
  if (isAscii(mapped)) return std::string(mapped.begin(), mapped.end());
  return "xn--" + punycodeEncode(mapped);
}

}  // namespace obelin::url::detail
