/*
 * Checks the filter for Google sign-in addresses, first directly with a table and a fixed host
 * list, then through the google_open command with the application's own hosts. An accepted address
 * comes back in normalised form and a refused one as kNotASignInLink.
 */
#include "commands/google_handoff.h"

#include "shell_fixture.h"

namespace obelin::shell {
namespace {

// 43 characters is the accepted length; the table also tries 42 and 44, which are refused.
const std::string kToken(43, 'A');
const std::vector<std::string> kHosts{"obelin.app", "sync.obelin.app"};
const std::string kBegin = "/v1/auth/google/desktop/begin?h=";

TEST(GoogleHandoff, AcceptsOnlyOurHandoffPage) {
  struct Case {
    std::string address;
    std::string normalised;  // empty: refused
  };
  const std::string good = "https://obelin.app" + kBegin + kToken;
  // Upper case in the host and an explicit :443 are normalised away; another port, user info or
  // even an empty fragment refuses the address. The rows with "+" and "/" keep the token at 43
  // characters, so it is the character that is refused and not the length.
  const Case cases[] = {
      {good, good},
      {"https://sync.obelin.app" + kBegin + "aZ09-_" + std::string(37, 'x'),
       "https://sync.obelin.app" + kBegin + "aZ09-_" + std::string(37, 'x')},
      {"https://OBELIN.App" + kBegin + kToken, good},
      {"https://obelin.app:443" + kBegin + kToken, good},
      {"https://obelin.app:8443" + kBegin + kToken, ""},
      {"http://obelin.app" + kBegin + kToken, ""},
      {"https://evil.example" + kBegin + kToken, ""},
      {"https://obelin.app.evil.example" + kBegin + kToken, ""},
      {"https://user@obelin.app" + kBegin + kToken, ""},
      {"https://:pw@obelin.app" + kBegin + kToken, ""},
      {good + "#", ""},
      {good + "#x", ""},
      {"https://obelin.app/v1/auth/google/desktop/begin/?h=" + kToken, ""},
      {"https://obelin.app" + kBegin + kToken.substr(1), ""},
      {"https://obelin.app" + kBegin + kToken + "A", ""},
      {"https://obelin.app/v1/auth/google/desktop/begin?H=" + kToken, ""},
      {"https://obelin.app" + kBegin + "+" + kToken.substr(1), ""},
      {"https://obelin.app" + kBegin + "/" + kToken.substr(1), ""},
      {"https://obelin.app/v1/auth/google/desktop/begin", ""},
      {"not a url", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    auto checked = checkGoogleHandoff(c.address, kHosts);
    if (c.normalised.empty()) {
      EXPECT_EQ(checked, std::unexpected(std::string(kNotASignInLink))) << c.address;
    } else {
      EXPECT_EQ(checked, c.normalised) << c.address;
    }
  }
}

using GoogleOpen = testing_support::AppFixture;

TEST_F(GoogleOpen, OpensTheBrowserOrSaysItCouldNot) {
  const std::string address = "https://" + googleHandoffHosts().front() + kBegin + kToken;
  EXPECT_EQ(call("google_open", "main", {{"url", address}}), Json(nullptr));
  EXPECT_EQ(shell.opened(), std::vector<std::string>{address});
  shell.browserWorks = false;
  EXPECT_EQ(call("google_open", "main", {{"url", address}}),
            std::unexpected(std::string(kBrowserDidNotOpen)));
  // The fake browser is still failing here, so getting kNotASignInLink shows that the address is
  // checked before the browser is tried.
  EXPECT_EQ(call("google_open", "main", {{"url", "https://obelin.app/"}}),
            std::unexpected(std::string(kNotASignInLink)));
}

}  // namespace
}  // namespace obelin::shell
