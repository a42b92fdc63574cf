// The page's command table (web/src/native/commands.ts) and the dispatcher's
// registry name the same commands: a command the page calls but the native
// half lacks fails only at run time, and a registered command the page does
// not declare cannot be called in a typed way.
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "shell_fixture.h"

namespace obelin::shell {
namespace {

// Commands the page declares before the native half registers them (none today).
const std::set<std::string> kPageAhead = {};

// The member names of `export interface CommandMap { ... }`, one per line as
// the formatter writes them ("  name: {" or "  name: { args: ...").
std::set<std::string> pageCommands() {
  std::ifstream in(std::string(OBELIN_SOURCE_DIR) + "/web/src/native/commands.ts");
  EXPECT_TRUE(in) << "web/src/native/commands.ts not found";
  std::set<std::string> names;
  const std::regex member(R"(^  ([a-z][a-z0-9_]*)\??: )");
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("export interface CommandMap {")) {
      inside = true;
      continue;
    }
    if (!inside) continue;
    if (line.starts_with("}")) break;
    std::smatch match;
    if (std::regex_search(line, match, member)) names.insert(match[1]);
  }
  return names;
}

using CommandContract = testing_support::AppFixture;

TEST_F(CommandContract, PageTableAndRegistryNameTheSameCommands) {
  const std::set<std::string> page = pageCommands();
  ASSERT_GE(page.size(), 10u) << "the table's layout changed: update pageCommands()";
  std::set<std::string> registered;
  for (const auto& [name, window] : app.dispatcher().windows()) registered.insert(name);

  for (const auto& name : page) {
    if (kPageAhead.contains(name)) continue;
    EXPECT_TRUE(registered.contains(name)) << name << " is in commands.ts but not registered";
  }
  for (const auto& name : registered) {
    EXPECT_TRUE(page.contains(name)) << name << " is registered but not in commands.ts";
  }
  for (const auto& name : kPageAhead) EXPECT_TRUE(page.contains(name)) << name;
}

}  // namespace
}  // namespace obelin::shell
