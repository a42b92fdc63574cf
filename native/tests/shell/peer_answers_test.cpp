// The desktop's answers to its pipe peers, without a connection.
#include <gtest/gtest.h>

#include "browser_link_check.h"
#include "peers/browser_link.h"

namespace obelin::shell {
namespace {

using nlohmann::json;

TEST(BrowserLink, AnswersStatusOnly) {
  EXPECT_EQ(answerBrowserRequest("status"),
            ipc::Outcome(json({{"app", true}, {"version", "1.0.6"}})));
  EXPECT_EQ(answerBrowserRequest("fill").error(), "unknown method fill");
  EXPECT_EQ(agent::verifyBrowserLink().error(), agent::kBrowserLinkUnavailable);
}

}  // namespace
}  // namespace obelin::shell
