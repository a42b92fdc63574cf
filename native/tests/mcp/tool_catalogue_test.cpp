/*
 * Pins the order, metadata and routing of the tool catalogue. The first test walks the definition
 * array and the route table with one index, so a tool added, dropped or moved in just one of them
 * fails. The second looks routes up by name and checks their time limit, method and retry setting.
 */
#include "tool_catalogue.h"

#include <gtest/gtest.h>

namespace obelin::mcp {
namespace {

using nlohmann::json;

TEST(ToolCatalogue, NineToolsInOrderWithRoutesAndHints) {
  const json& tools = toolDefinitions();
  // ASSERT rather than EXPECT, because the loop below indexes nine entries in both tables and must
  // not run on shorter ones.
  ASSERT_EQ(tools.size(), 9u);
  ASSERT_EQ(toolRoutes().size(), 9u);
  // name, readOnly, destructive (absent = -1), idempotent (absent = -1), openWorld
  const std::tuple<const char*, bool, int, int, bool> hints[] = {
      {"obelin_status", true, -1, -1, false},
      {"obelin_request_access", false, 0, -1, false},
      {"obelin_fill", false, 0, -1, false},
      {"obelin_release", false, 0, 1, false},
      {"obelin_request_session", false, 0, -1, false},
      {"obelin_create_account", false, 0, -1, true},
      {"obelin_account_context", true, -1, -1, false},
      {"obelin_write_note", false, 0, 1, false},
      {"obelin_end_session", false, 0, 1, false},
  };
  for (std::size_t i = 0; i < 9; ++i) {
    const auto& [name, readOnly, destructive, idempotent, openWorld] = hints[i];
    const json& tool = tools[i];
    EXPECT_EQ(tool["name"], name);
    EXPECT_EQ(toolRoutes()[i].name, name);
    const json& a = tool["annotations"];
    EXPECT_EQ(a["readOnlyHint"], readOnly) << name;
    // Keeps an absent hint apart from an explicit false: obelin_status has no destructiveHint and
    // gives -1, obelin_fill has false and gives 0.
    EXPECT_EQ(a.contains("destructiveHint") ? int(a["destructiveHint"].get<bool>()) : -1,
              destructive)
        << name;
    EXPECT_EQ(a.contains("idempotentHint") ? int(a["idempotentHint"].get<bool>()) : -1, idempotent)
        << name;
    EXPECT_EQ(a["openWorldHint"], openWorld) << name;
    EXPECT_EQ(tool["inputSchema"]["type"], "object");
    EXPECT_EQ(tool["inputSchema"]["additionalProperties"], false);
  }
  EXPECT_EQ(tools[0]["inputSchema"]["properties"], json::object());
  EXPECT_FALSE(tools[0]["inputSchema"].contains("required"));
  EXPECT_EQ(tools[3]["inputSchema"]["required"], json({"grantId"}));
  EXPECT_EQ(tools[4]["inputSchema"]["properties"]["sites"]["oneOf"][1],
            json({{"const", "all-https"}}));
  EXPECT_EQ(tools[1]["inputSchema"]["properties"]["app"]["properties"]["exe"]["type"], "string");
}

TEST(ToolCatalogue, RoutesAndLimits) {
  EXPECT_EQ(findTool("obelin_request_session")->answerLimit, std::chrono::seconds(150));
  EXPECT_EQ(findTool("obelin_fill")->method, "fill");
  EXPECT_TRUE(findTool("obelin_release")->retryOnDisconnect);
  // This agrees with the hints above: release is marked idempotent and may be repeated, while fill
  // carries no such hint.
  EXPECT_FALSE(findTool("obelin_fill")->retryOnDisconnect);
  EXPECT_EQ(findTool("obelin_nope"), nullptr);
}

}  // namespace
}  // namespace obelin::mcp
