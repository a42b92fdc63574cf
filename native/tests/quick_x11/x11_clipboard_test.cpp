#include <cstdio>
#include <future>

#include "clipboard/copy_bookkeeping.h"
#include "clipboard/gtk/gtk_clipboard.h"
#include "x11_support.h"

namespace obelin::quick {
namespace {

using namespace x11test;
using namespace std::chrono_literals;

// Runs `work` on another thread while this one serves the GTK main loop, which answers
// other clients' clipboard requests and runs the clipboard's main-thread jobs.
template <class F>
auto whilePumping(F work) -> decltype(work()) {
  auto done = std::async(std::launch::async, std::move(work));
  while (done.wait_for(0ms) != std::future_status::ready) pump(10ms);
  return done.get();
}

// What another client reads from the clipboard with xclip; nullopt when it gets nothing.
std::optional<std::string> xclipRead(const std::string& target = "") {
  return whilePumping([target]() -> std::optional<std::string> {
    const std::string command =
        "xclip -o -selection clipboard" + (target.empty() ? "" : " -t " + target) + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    std::string out;
    char chunk[256];
    for (std::size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
    if (pclose(pipe) != 0) return std::nullopt;
    return out;
  });
}

// Another program copies `text` (xclip keeps serving it until someone else takes over).
void xclipCopy(const std::string& text) {
  whilePumping([text] {
    FILE* pipe = popen("xclip -i -selection clipboard", "w");
    ASSERT_NE(pipe, nullptr);
    fwrite(text.data(), 1, text.size(), pipe);
    ASSERT_EQ(pclose(pipe), 0);
  });
}

// Nobody offers text any more. Asks only what is offered: reading the text would count as
// the paste that uses up a one-shot copy.
bool nothingOffered() {
  const auto targets = xclipRead("TARGETS");
  return !targets || targets->find("UTF8_STRING") == std::string::npos;
}

// Serves the main loop until `done` holds or the limit passes.
template <class P>
bool pumpUntil(P done, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    pump(50ms);
  }
  return done();
}

// Long enough for a few xclip reads, short enough not to wait the real 90 s.
constexpr std::chrono::milliseconds kDelay = 2500ms;

struct X11Clipboard : ::testing::Test {
  QuickState state;

  void SetUp() override {
    if (!haveDisplay()) GTEST_SKIP() << "needs a display";
    state.useServices(nullptr, std::make_shared<clipboard::GtkTextClipboard>());
    state.clearAfter = kDelay;
  }
  void TearDown() override {
    // Leave nobody serving the test's text (an xclip still holding it exits on losing it).
    if (haveDisplay()) whilePumping([this] { return (state.clipboard().clear(), 0); });
  }

  void copy(const std::string& value) {
    const auto copied = whilePumping(
        [this, value] { return rt::blockOn(copyWithBookkeeping(state, SecretString(value))); });
    ASSERT_TRUE(copied.has_value()) << copied.error();
  }
  // Past the clearing delay, with the main loop served so the clearing can run.
  static void waitPastTheDelay() { pump(kDelay + 1000ms); }
};

TEST_F(X11Clipboard, AnotherClientReadsTheCopyMarkedSecretUntilItIsCleared) {
  const std::string value = "p\xC3\xA4ss w0rd \xF0\x9F\x94\x91";  // päss w0rd 🔑
  copy(value);
  EXPECT_EQ(xclipRead(), value);
  const auto targets = xclipRead("TARGETS");
  ASSERT_TRUE(targets.has_value());
  EXPECT_NE(targets->find("x-kde-passwordManagerHint"), std::string::npos) << *targets;
  EXPECT_NE(targets->find("UTF8_STRING"), std::string::npos) << *targets;
  EXPECT_EQ(xclipRead("x-kde-passwordManagerHint"), "secret");
  EXPECT_EQ(xclipRead(), value) << "reading it does not use it up";

  EXPECT_TRUE(pumpUntil(nothingOffered, 5000ms));
  EXPECT_EQ(state.copies->copied(), std::nullopt);
}

TEST_F(X11Clipboard, TextAnotherProgramCopiedInBetweenIsLeftAlone) {
  copy("s3cret");
  xclipCopy("my own notes");
  EXPECT_EQ(xclipRead(), "my own notes");
  waitPastTheDelay();
  EXPECT_EQ(xclipRead(), "my own notes");
}

TEST_F(X11Clipboard, ALaterCopyIsNotClearedByTheEarliersTimer) {
  copy("first");
  pump(kDelay * 6 / 10);
  copy("second");
  pump(kDelay * 6 / 10);  // the first copy's delay has passed, the second's has not
  EXPECT_EQ(xclipRead(), "second");
  EXPECT_TRUE(pumpUntil(nothingOffered, 5000ms));
}

TEST_F(X11Clipboard, AOneShotCopyServesTheFirstPasteOnly) {
  state.oneShotCopies = true;
  state.clearAfter = 1h;  // so only the paste can have emptied it
  copy("once only");
  // Asking what is offered, and for the hint, is not a paste.
  const auto targets = xclipRead("TARGETS");
  ASSERT_TRUE(targets.has_value());
  EXPECT_NE(targets->find("x-kde-passwordManagerHint"), std::string::npos);
  EXPECT_EQ(xclipRead("x-kde-passwordManagerHint"), "secret");
  EXPECT_EQ(xclipRead(), "once only");
  EXPECT_TRUE(pumpUntil(nothingOffered, 2000ms));
  EXPECT_EQ(xclipRead(), std::nullopt);
}

TEST_F(X11Clipboard, AnUnusedOneShotCopyIsStillClearedAfterTheDelay) {
  state.oneShotCopies = true;
  copy("never pasted");
  EXPECT_TRUE(pumpUntil(nothingOffered, 5000ms));
  EXPECT_EQ(state.copies->copied(), std::nullopt);
}

}  // namespace
}  // namespace obelin::quick
