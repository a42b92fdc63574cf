// The agent server as an agent host sees it: lines in, lines out.
#include <gtest/gtest.h>

#include <algorithm>

#include "raw_peer.h"

namespace obelin::mcp {
namespace {

using nlohmann::json;

// Runs one agent server over the whole input and returns its answers in the order they were
// written. The folders are new and no desktop listens in them, so only what the process can answer
// without the app is tested here.
std::vector<json> exchange(const std::string& input, testing::RunResult* raw = nullptr) {
  testing::TempFolders folders;
  const auto result = testing::runObelin({"obelin", "--mcp"}, folders.childEnvironment(), input);
  EXPECT_EQ(result.status, 0);
  std::vector<json> answers;
  std::size_t start = 0;
  // `start` moves to just behind each line feed. For "7\n8\n" it goes 0, 2, 4 and ends at the size
  // of the text; an unfinished last line would leave it short of that.
  for (auto lf = result.out.find('\n'); lf != std::string::npos;
       lf = result.out.find('\n', start)) {
    answers.push_back(json::parse(result.out.substr(start, lf - start)));
    start = lf + 1;
  }
  EXPECT_EQ(start, result.out.size()) << "output ends with a line feed";
  if (raw) *raw = result;
  return answers;
}

// The id is a JSON value because it may be null, for input whose id could not be read.
json error(const json& id, int code, const std::string& message) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

TEST(McpProcess, EmptyInputEndsQuietly) {
  testing::RunResult raw;
  EXPECT_TRUE(exchange("", &raw).empty());
  EXPECT_EQ(raw.err, "");
}

TEST(McpProcess, EveryErrorRow) {
  // Thirteen lines give twelve answers: the last one has a method but no id, which makes it a
  // notification. The second holds valid JSON behind two million spaces, yet is answered with a
  // parse error and not as an invalid request, because of its length.
  const std::string lines[] = {
      "{",
      std::string(2'000'000, ' ') + "{}",
      "7",
      R"({"id":1})",
      R"({"id":2,"method":5})",
      "[]",
      R"({"id":3,"method":"resources/list"})",
      R"({"id":4,"method":"tools/call","params":[]})",
      R"({"id":5,"method":"tools/call","params":{"name":7}})",
      R"({"id":6,"method":"tools/call","params":{"name":"obelin_\u200bnope"}})",
      R"({"id":7,"method":"tools/call","params":{"name":"obelin_status","arguments":[1]}})",
      R"({"id":8,"method":")" + std::string(200, 'm') + R"("})",
      R"({"method":"nothing"})",
  };
  std::string input;
  for (const auto& line : lines) input += line + "\n";
  // tools/call answers may overtake the others; compare regardless of order.
  auto answers = exchange(input);
  std::vector<json> expected = {
      error(nullptr, -32700, "Parse error"),
      error(nullptr, -32700, "Parse error"),
      error(nullptr, -32600, "Invalid request"),
      error(1, -32600, "Invalid request"),
      error(2, -32600, "Invalid request"),
      error(nullptr, -32600, "Empty batch"),
      error(3, -32601, "Method not found: resources/list"),
      error(4, -32602, "Missing tool name"),
      error(5, -32602, "Missing tool name"),
      error(6, -32602, "Unknown tool: obelin_nope"),
      error(7, -32602, "Tool arguments must be an object"),
      error(8, -32601, "Method not found: " + std::string(79, 'm') + "…"),
  };
  // Several answers have a null id, so ids cannot pair them up. Sorting both lists by their text
  // does, and the comparison still notices a missing or doubled answer.
  const auto byText = [](const json& a, const json& b) { return a.dump() < b.dump(); };
  std::ranges::sort(answers, byText);
  std::ranges::sort(expected, byText);
  EXPECT_EQ(answers, expected);
}

TEST(McpProcess, NotificationsRepliesAndBatches) {
  // Seven lines, two answers. Requests whose id is null or true are treated like notifications,
  // and a result with an id is taken as a reply. A batch made up of notifications yields no line
  // at all, not even an empty array.
  const auto answers =
      exchange(R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
               "\n"
               R"({"id":null,"method":"tools/call","params":{"name":"obelin_status"}})"
               "\n"
               R"({"id":true,"method":"ping"})"
               "\n"
               R"({"id":9,"result":{}})"
               "\n"
               R"({"result":{}})"
               "\n"
               R"([{"method":"a"},{"id":null,"method":"a"}])"
               "\n"
               R"([{"id":1,"method":"ping"},7,{"id":2,"method":"tools/call","params":{}}])"
               "\n");
  // An assertion that stops the test, since the lines below index into the list.
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0], error(nullptr, -32600, "Invalid request"));  // {"result":{}} without id
  // The last batch is answered by one line with an array in the order of its members; the bare 7
  // gets an error of its own and does not spoil its neighbours.
  EXPECT_EQ(answers[1], json::array({{{"jsonrpc", "2.0"}, {"id", 1}, {"result", json::object()}},
                                     error(nullptr, -32600, "Invalid request"),
                                     error(2, -32602, "Missing tool name")}));
}

TEST(McpProcess, InitializeVersionsAndNames) {
  // A known protocol version is repeated back. An unknown one, or one that is a number instead of
  // a string, gets 2025-06-18. Answers are picked by position, which works because no tools/call
  // is among the requests to overtake another.
  const auto answers =
      exchange(R"({"id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05"}})"
               "\n"
               R"({"id":2,"method":"initialize","params":{"protocolVersion":"2099-01-01"}})"
               "\n"
               R"({"id":3,"method":"initialize","params":{"protocolVersion":20250618}})"
               "\n"
               R"({"id":"t","method":"tools/list"})"
               "\n");
  ASSERT_EQ(answers.size(), 4u);
  EXPECT_EQ(answers[0]["result"]["protocolVersion"], "2024-11-05");
  EXPECT_EQ(answers[1]["result"]["protocolVersion"], "2025-06-18");
  EXPECT_EQ(answers[2]["result"]["protocolVersion"], "2025-06-18");
  // The version is fixed text here, so this line has to change together with the program's
  // version.
  EXPECT_EQ(answers[0]["result"]["serverInfo"],
            json({{"name", "obelin"}, {"title", "Obelin"}, {"version", "1.0.6"}}));
  EXPECT_EQ(answers[0]["result"]["capabilities"], json({{"tools", {{"listChanged", false}}}}));
  EXPECT_TRUE(answers[0]["result"]["instructions"].get<std::string>().starts_with(
      "Obelin is the user's password manager."));
  EXPECT_EQ(answers[3]["id"], "t");
  // Adding or removing a tool changes this count.
  EXPECT_EQ(answers[3]["result"]["tools"].size(), 9u);
}

TEST(McpProcess, ToolCallWithoutTheAppSaysSo) {
  // Null arguments count as absent, unlike the array [1] that is refused in the error rows. The
  // missing app is therefore reported as a tool result the agent can read, not as a protocol
  // error.
  const auto answers = exchange(
      R"({"id":1,"method":"tools/call","params":{"name":"obelin_status","arguments":null}})"
      "\n");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]["result"],
            json({{"content",
                   {{{"type", "text"},
                     {"text", "Obelin isn't running. Open the Obelin app and try again."}}}},
                  {"isError", true}}));
}

}  // namespace
}  // namespace obelin::mcp
