// Cases the shared URL test data leaves out.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "url/url.h"

namespace obelin::url {
namespace {

struct HrefCase {
  std::string_view input;
  std::string_view href;  // empty: the parse must fail
};

void PrintTo(const HrefCase& c, std::ostream* os) {
  *os << testing::PrintToString(std::string(c.input));
}

class ParseHref : public testing::TestWithParam<HrefCase> {};

TEST_P(ParseHref, GivesHrefOrFails) {
  const auto& c = GetParam();
  auto result = parse(c.input);
  if (c.href.empty()) {
    EXPECT_FALSE(result) << result->href();
  } else {
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->href(), c.href);
  }
}

using namespace std::string_view_literals;

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseHref,
    testing::Values(
        // Of two equally long runs of zero pieces, the first is compressed.
        HrefCase{"http://[1:0:0:2:0:0:3:4]/", "http://[1::2:0:0:3:4]/"},
        // Bytes that are not UTF-8 read as U+FFFD, never as themselves.
        HrefCase{"https://example.com/a\xFFz?\xC3#\xED\xA0\x80",
                 "https://example.com/a%EF%BF%BDz?%EF%BF%BD#%EF%BF%BD%EF%BF%BD%EF%BF%BD"},
        // In an international name, plain ASCII labels escape the hyphen
        // rules but "xn--" labels still have their Punycode checked.
        HrefCase{"https://\xC3\xA4.-x-/", "https://xn--4ca.-x-/"},
        HrefCase{"https://xn--a.\xC3\xA4/", ""},
        // Labels libidn2 alone refuses: emoji and symbols (variation
        // selectors drop out, the text around them is mapped as usual) and
        // hyphens where DNS would not have them.
        HrefCase{"https://I\xE2\x9D\xA4\xEF\xB8\x8F.WS/", "https://xn--i-7iq.ws/"},
        HrefCase{"https://\xF0\x9F\x92\xA9.la/", "https://xn--ls8h.la/"},
        HrefCase{"https://\xE2\x98\x83\xC3\x84.com/", "https://xn--4ca911q.com/"},
        HrefCase{"https://a\xE2\x98\x83-B/", "https://xn--a-b-sm5a/"},
        HrefCase{"https://-\xC3\x84.com/", "https://xn----0fa.com/"},
        HrefCase{"https://\xC3\xA4-.com/", "https://xn----zfa.com/"},
        HrefCase{"https://\xC3\xA4x--y.com/", "https://xn--x--y-koa.com/"},
        // ... but not with a joiner, a right-to-left letter or an ACE prefix.
        HrefCase{"https://\xE2\x9D\xA4\xE2\x80\x8D\xE2\x9D\xA4.com/", ""},
        HrefCase{"https://\xD7\x90\xE2\x9D\xA4.com/", ""},
        HrefCase{"https://xn--a\xE2\x9D\xA4.com/", ""},
        // A NUL in an international name, which must not end the name there.
        HrefCase{"https://b\xC3\xBC"
                 "cher.example\0/"sv,
                 ""}));

TEST(Url, InternationalNamesMayBeLongerThanDnsAllows) {
  const std::string bucher =
      "b\xC3\xBC"
      "cher";
  std::string labels;
  for (int i = 0; i < 30; ++i) labels += ".abcdefghij";
  auto longName = parse("https://" + bucher + labels + "/");
  ASSERT_TRUE(longName) << longName.error();
  EXPECT_EQ(longName->hostname(), "xn--bcher-kva" + labels);

  const std::string a70(70, 'a');
  auto longLabel = parse("https://\xC3\xA4" + a70 + ".com/");
  ASSERT_TRUE(longLabel) << longLabel.error();
  EXPECT_EQ(longLabel->hostname(), "xn--" + a70 + "-41f.com");
}

TEST(Url, PortNumberIsAbsentForTheDefaultPort) {
  auto explicitPort = parse("https://example.com:8443/");
  auto defaultPort = parse("https://example.com:443/");
  ASSERT_TRUE(explicitPort && defaultPort);
  EXPECT_EQ(explicitPort->portNumber(), 8443);
  EXPECT_EQ(defaultPort->portNumber(), std::nullopt);
  EXPECT_EQ(defaultPort->origin(), "https://example.com");
}

TEST(Url, ErrorIsAShortText) {
  auto result = parse("https://exa mple.com/");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "invalid URL");
}

}  // namespace
}  // namespace obelin::url
