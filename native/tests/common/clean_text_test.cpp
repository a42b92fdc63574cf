/*
 * Runs cleanText over a table of inputs, each row giving the text, the length limit, whether line
 * breaks survive and the exact result. The rows cover invisible characters, folding of white
 * space, limits counted in characters and broken UTF-8. A separate test cuts a long generated
 * string.
 */
#include "clean_text.h"

#include <gtest/gtest.h>

namespace obelin {
namespace {

struct Case {
  const char* name;
  std::string input;
  // Counts code points, not bytes, and includes the ellipsis that a cut adds.
  std::size_t maxChars;
  bool keepLineBreaks;
  std::string expected;
};

class CleanText : public testing::TestWithParam<Case> {};

TEST_P(CleanText, Cleans) {
  const Case& c = GetParam();
  EXPECT_EQ(cleanText(c.input, c.maxChars, c.keepLineBreaks), c.expected);
}

// Each row's name becomes part of the test name, so it may hold only letters, digits and
// underscores and must be unique. For "abc def" with a limit of 5, four characters remain beside
// the ellipsis, "abc ", and the trailing space then goes, giving "abc…".
INSTANTIATE_TEST_SUITE_P(
    Table, CleanText,
    testing::Values(Case{"only_invisible", "\u200B\u200F\u202A\u2066\uFEFF", 80, false, ""},
                    Case{"invisible_does_not_separate", "a\u200Bb", 80, false, "ab"},
                    Case{"bidi_override_dropped", "evil\u202Egnp.exe", 80, false, "evilgnp.exe"},
                    Case{"three_breaks_kept_as_two", "one\n\n\ntwo", 80, true, "one\n\ntwo"},
                    Case{"one_break_kept", "one\ntwo", 80, true, "one\ntwo"},
                    Case{"three_breaks_folded", "one\n\n\ntwo", 80, false, "one two"},
                    Case{"break_cancels_space", "one  \n  two", 80, true, "one\ntwo"},
                    Case{"leading_breaks_dropped", "\n\nlead", 80, true, "lead"},
                    Case{"trim_and_fold", " \t a \r\n\v\f b \u00A0\u3000", 80, false, "a b"},
                    Case{"controls_become_space", "a\x01\x7F\u0085b", 80, false, "a b"},
                    Case{"unicode_spaces", "a\u2003\u2028b", 80, false, "a b"},
                    Case{"exactly_max", "abcde", 5, false, "abcde"},
                    Case{"cut_counts_code_points", "ééééé", 4, false, "ééé…"},
                    Case{"cut_trims_space_before_ellipsis", "abc def", 5, false, "abc…"},
                    Case{"invalid_utf8_replaced",
                         "a\xFF"
                         "b",
                         80, false, "a\uFFFDb"}),
    [](const testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

TEST(CleanTextLimits, TwoHundredCharactersCutToEighty) {
  std::string input;
  for (int i = 0; i < 200; ++i) input += char('a' + i % 26);
  const std::string cleaned = cleanText(input, 80, false);
  // 79 kept characters plus the ellipsis make exactly 80.
  EXPECT_EQ(cleaned, input.substr(0, 79) + "\u2026");
}

}  // namespace
}  // namespace obelin
