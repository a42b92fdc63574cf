/*
 * Checks how a list of arguments is turned into a role and an origin, without starting a process.
 * A table feeds one parameterised test: an extension origin at any position beats --mcp, --mcp
 * beats other arguments, and anything else gives the desktop role. Near misses in spelling or case
 * fall through to the desktop role too.
 */
#include "role_selection.h"

#include <gtest/gtest.h>

#include <vector>

namespace obelin::app {
namespace {

struct Case {
  const char* name;
  // Holds arguments without the program path. The views point to string literals, which live as
  // long as the program.
  std::vector<std::string_view> args;
  Role role;
  std::string origin;
};

class RoleSelection : public testing::TestWithParam<Case> {};

TEST_P(RoleSelection, PicksRoleFromArguments) {
  const Case& c = GetParam();
  const RoleChoice choice = selectRole(c.args);
  EXPECT_EQ(choice.role, c.role);
  EXPECT_EQ(choice.origin, c.origin);
}

// Being a compile-time constant, it is ready before the table below is built during start-up.
constexpr std::string_view kOrigin = "chrome-extension://hkcdjgdfbhmfnibkejbaaomegbnnmnnm/";

// Each case's name becomes part of the test's name, so it must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, RoleSelection,
    testing::Values(
        Case{"no_arguments", {}, Role::Desktop, ""},
        Case{"origin", {kOrigin}, Role::ExtensionHost, std::string(kOrigin)},
        Case{"mcp", {"--mcp"}, Role::AgentServer, ""},
        Case{"mcp_then_origin", {"--mcp", kOrigin}, Role::ExtensionHost, std::string(kOrigin)},
        Case{"origin_then_mcp", {kOrigin, "--mcp"}, Role::ExtensionHost, std::string(kOrigin)},
        Case{"first_origin_counts",
             {"chrome-extension://a/", "chrome-extension://b/"},
             Role::ExtensionHost,
             "chrome-extension://a/"},
        Case{"bare_prefix", {"chrome-extension://"}, Role::ExtensionHost, "chrome-extension://"},
        Case{"one_slash", {"chrome-extension:/abc"}, Role::Desktop, ""},
        Case{"short_of_prefix", {"chrome-extension:"}, Role::Desktop, ""},
        Case{"prefix_case_matters", {"Chrome-Extension://x/"}, Role::Desktop, ""},
        Case{"mcp_upper_case", {"--MCP"}, Role::Desktop, ""},
        Case{"mcp_with_value", {"--mcp=1"}, Role::Desktop, ""},
        Case{"mcp_single_dash", {"-mcp"}, Role::Desktop, ""},
        Case{"mcp_among_others", {"--verbose", "x", "--mcp"}, Role::AgentServer, ""},
        Case{"origin_not_leading", {"x", kOrigin}, Role::ExtensionHost, std::string(kOrigin)},
        Case{"other_arguments", {"--help", "file.txt"}, Role::Desktop, ""}),
    [](const testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace obelin::app
