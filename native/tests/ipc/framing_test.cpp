// Line framing, JSON lines and the classification of incoming messages.
#include <gtest/gtest.h>

#include "json_line.h"
#include "line_splitter.h"
#include "message.h"

namespace obelin::ipc {
namespace {

using nlohmann::json;

// Feeds the writes one by one to a single splitter, then calls finish() so that a last line
// without a line feed comes out too. The small default limit of 8 bytes lets short strings reach
// it.
std::vector<SplitLine> split(const std::vector<std::string>& writes, std::size_t max = 8) {
  LineSplitter splitter(max);
  std::vector<SplitLine> lines;
  for (const auto& w : writes) splitter.feed(w, lines);
  splitter.finish(lines);
  return lines;
}

TEST(LineSplitter, JoinsSplitWritesAndSplitsJoinedOnes) {
  // "ab" waits for "c\n" and becomes "abc", while "f" is carried over to the next write and
  // becomes "fg".
  const auto lines = split({"ab", "c\nde\nf", "g\n", "tail"});
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].text, "abc");
  EXPECT_EQ(lines[1].text, "de");
  EXPECT_EQ(lines[2].text, "fg");
  EXPECT_EQ(lines[3].text, "tail");  // no line feed at the end still counts
}

TEST(LineSplitter, AcceptsTheLimitAndDropsOneByteMoreUpToItsLineFeed) {
  // The first line is exactly 8 bytes and passes. The second reaches 3 + 6 = 9 bytes across two
  // writes, is reported once as over-long, and "xx" is dropped with it up to the line feed, so
  // "next" starts afresh.
  const auto lines = split({"12345678\n123", "456789", "xx\nnext\n"});
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, "12345678");
  EXPECT_FALSE(lines[0].overLong);
  EXPECT_TRUE(lines[1].overLong);
  EXPECT_EQ(lines[2].text, "next");
}

TEST(LineSplitter, OverLongLastLineWithoutLineFeedIsReported) {
  const auto lines = split({"123456789"});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].overLong);
}

TEST(JsonLine, ParsesWithSurroundingWhiteSpaceAndRefusesTheRest) {
  EXPECT_EQ(parseJsonLine("  {\"a\":1}\r"), json({{"a", 1}}));
  // A form feed is not white space in JSON itself, so it has to be stripped before parsing.
  EXPECT_EQ(parseJsonLine("\f7"), json(7));
  EXPECT_FALSE(parseJsonLine("{"));
  EXPECT_FALSE(parseJsonLine("{} {}"));
  // The byte 0xff cannot occur in UTF-8.
  EXPECT_FALSE(parseJsonLine("\"\xff\""));
  // Nesting is limited: 100000 levels are refused although the brackets balance, while 100 pass.
  EXPECT_FALSE(parseJsonLine(std::string(100000, '[') + std::string(100000, ']')));
  EXPECT_TRUE(parseJsonLine(std::string(100, '[') + std::string(100, ']')));
}

TEST(Classify, TellsResponsesRequestsAndNoise) {
  struct Case {
    const char* line;
    std::string expect;  // "ignored", "request <id> <method> <params>", "ok <value>", "err <text>"
  };
  // A null error counts as no error, a real one wins over a result, and one that is not a string
  // becomes "failed". The result rows differ by id: "r1" makes a response, the number 1 is
  // ignored. A request without id or params gets null for each.
  const Case cases[] = {
      {R"({"id":"r9"})", "ok null"},
      {R"({"id":"r1","error":null,"result":5})", "ok 5"},
      {R"({"id":"r1","error":3})", "err failed"},
      {R"({"id":"r1","error":"nope","result":1})", "err nope"},
      {R"({"method":"status"})", "request null status null"},
      {R"({"id":4,"method":"m","params":[1]})", "request 4 m [1]"},
      {R"({"id":1,"method":7})", "ignored"},
      {R"({"id":1,"result":2})", "ignored"},
      {R"([1,2])", "ignored"},
  };
  for (const auto& c : cases) {
    const Incoming got = classify(json::parse(c.line));
    // Stays as it is when the message is neither a response nor a request.
    std::string described = "ignored";
    if (const auto* r = std::get_if<Response>(&got)) {
      described = r->outcome ? "ok " + r->outcome->dump() : "err " + r->outcome.error();
    } else if (const auto* q = std::get_if<Request>(&got)) {
      described = "request " + q->id.dump() + " " + q->method + " " + q->params.dump();
    }
    EXPECT_EQ(described, c.expect) << c.line;
  }
}

TEST(Classify, RepliesCarryTheRequestIdUnchanged) {
  EXPECT_EQ(encodeReply(nullptr, json(1)), R"({"id":null,"result":1})");
  // Json objects keep their keys sorted, so "error" comes before "id" in the text.
  EXPECT_EQ(encodeReply({{"x", 1}}, std::unexpected(std::string("bad"))),
            R"({"error":"bad","id":{"x":1}})");
}

}  // namespace
}  // namespace obelin::ipc
