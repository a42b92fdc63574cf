/*
 * Decodes the text into code points in one pass, holding white space back as pending and writing
 * it only when a visible character follows, which is what trims both ends. The result is then cut
 * to length and encoded again.
 */
#include "clean_text.h"

#include <vector>

#include "utf8.h"

namespace obelin {

namespace {

bool isInvisible(char32_t c) {
  return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF;
}

// Unicode White_Space, plus the C0 and C1 controls.
bool isSpaceOrControl(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  switch (c) {
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

bool isTrailingSpace(char32_t c) {
  return c == '\n' || isSpaceOrControl(c);
}

}  // namespace

std::string cleanText(std::string_view text, std::size_t maxChars, bool keepLineBreaks) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  bool pendingSpace = false;
  int pendingBreaks = 0;

  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = utf8::next(text, pos);
    if (isInvisible(c)) continue;
    if (keepLineBreaks && c == '\n') {
      ++pendingBreaks;
      // A break swallows the spaces around it, so "a \r\n b" becomes "a\nb".
      pendingSpace = false;
      continue;
    }
    if (isSpaceOrControl(c)) {
      if (!out.empty()) pendingSpace = true;
      continue;
    }
    if (pendingBreaks > 0 && !out.empty()) {
      out.push_back('\n');
      // Two or more breaks end up as one blank line.
      if (pendingBreaks > 1) out.push_back('\n');
    } else if (pendingSpace) {
      out.push_back(' ');
    }
    out.push_back(c);
    pendingSpace = false;
    pendingBreaks = 0;
  }

  if (out.size() > maxChars) {
    // Leaves one place for the ellipsis: with maxChars 6, "abcd efg" is cut to "abcd ", loses the
    // space and becomes "abcd" plus the ellipsis.
    out.resize(maxChars > 0 ? maxChars - 1 : 0);
    while (!out.empty() && isTrailingSpace(out.back())) out.pop_back();
    out.push_back(U'\u2026');
  }

  std::string result;
  result.reserve(out.size());
  for (char32_t c : out) utf8::append(result, c);
  return result;
}

}  // namespace obelin
