/*
 * Checks fingerprint() against a separate SipHash, then follows copied text through its life on a
 * fake clipboard. Commands enter through quick() or call(), and real sleeps let the delayed
 * clearing run. The state in app.quick().copies records the latest copy and counts attempts.
 * Together the tests require that text is removed after the delay, on locking or on quitting, but
 * left alone once another program has replaced it.
 */
#include "fingerprint.h"
#include "quick_fixture.h"

namespace obelin::quick {
namespace {

using testing_support::QuickFixture;
using namespace std::chrono_literals;

// SipHash-c-d written out from the paper, to hold OpenSSL's parameters to it.
std::uint64_t referenceSipHash(std::uint64_t k0, std::uint64_t k1, std::string_view data,
                               int cRounds, int dRounds) {
  // b must stay between 1 and 63, since a shift by 64 is undefined; the rounds use 13 to 32.
  auto rotl = [](std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); };
  std::uint64_t v0 = 0x736f6d6570736575ULL ^ k0, v1 = 0x646f72616e646f6dULL ^ k1,
                v2 = 0x6c7967656e657261ULL ^ k0, v3 = 0x7465646279746573ULL ^ k1;
  auto round = [&] {
    v0 += v1, v1 = rotl(v1, 13), v1 ^= v0, v0 = rotl(v0, 32);
    v2 += v3, v3 = rotl(v3, 16), v3 ^= v2;
    v0 += v3, v3 = rotl(v3, 21), v3 ^= v0;
    v2 += v1, v1 = rotl(v1, 17), v1 ^= v2, v2 = rotl(v2, 32);
  };
  const std::size_t full = data.size() / 8 * 8;
  for (std::size_t i = 0; i < full; i += 8) {
    std::uint64_t m = 0;
    // Builds the word with the first byte lowest. The cast keeps bytes such as 0xC3 from being
    // sign-extended over the higher ones.
    for (int b = 0; b < 8; ++b)
      m |= std::uint64_t{static_cast<unsigned char>(data[i + b])} << (8 * b);
    v3 ^= m;
    for (int r = 0; r < cRounds; ++r) round();
    v0 ^= m;
  }
  // The last word holds the length modulo 256 in its top byte and the 0 to 7 leftover bytes below
  // it. For 29 bytes, `full` is 24, five bytes are left and the top byte is 0x1D. It is mixed in
  // even when nothing is left over.
  std::uint64_t last = std::uint64_t{data.size() & 0xFF} << 56;
  for (std::size_t i = full; i < data.size(); ++i)
    last |= std::uint64_t{static_cast<unsigned char>(data[i])} << (8 * (i - full));
  v3 ^= last;
  for (int r = 0; r < cRounds; ++r) round();
  v0 ^= last;
  v2 ^= 0xff;
  for (int r = 0; r < dRounds; ++r) round();
  return v0 ^ v1 ^ v2 ^ v3;
}

TEST(Fingerprint, IsSipHash13OverTheTextAndAnFFByte) {
  const FingerprintKeys keys{0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL};
  // With the 0xFF byte added the inputs are 1, 3, 29 and 7 bytes long, so both the whole-word loop
  // and the leftover path run.
  for (std::string text : {"", "pw", "correct horse battery staple", "\xC3\xA5\xF0\x9F\x94\x91"}) {
    EXPECT_EQ(fingerprint(keys, text), referenceSipHash(keys[0], keys[1], text + "\xFF", 1, 3))
        << text;
  }
  // Keys have to differ from call to call; a fixed pair would fail here.
  EXPECT_NE(newFingerprintKeys(), newFingerprintKeys());
}

struct Clipboard : QuickFixture {
  Clipboard() {
    // Short enough to wait for. The sleeps below are chosen around it: 200 ms falls before the
    // clearing, 600 ms well after.
    app.quick().clearAfter = 300ms;
    openOver(notes);
    answer("credentials", {{"username", "ada"}, {"password", "pw"}});
  }
  // A failed ASSERT leaves only this helper, so the calling test still goes on to its own checks.
  void copy(const char* field) {
    ASSERT_EQ(quick("quick_copy", {{"itemId", "i1"}, {"field", field}}), Json(nullptr));
  }
};

TEST_F(Clipboard, ACopyIsClearedAfterTheDelayAndHidesQuickAccess) {
  // With nothing in front beforehand, finding Notes there afterwards proves that the copy gave the
  // focus back.
  desktop->setFront(0);
  copy("password");
  EXPECT_EQ(clipboard->text(), "pw");
  EXPECT_FALSE(shell.isVisible("quick"));
  EXPECT_EQ(desktop->foregroundWindow(), notes);  // the target got the focus back
  std::this_thread::sleep_for(600ms);
  EXPECT_EQ(clipboard->text(), std::nullopt);
  EXPECT_EQ(app.quick().copies->copied(), std::nullopt);
}

TEST_F(Clipboard, TextAnotherProgramCopiedIsLeftAlone) {
  copy("password");
  clipboard->copyFromElsewhere("mine");
  std::this_thread::sleep_for(600ms);
  EXPECT_EQ(clipboard->text(), "mine");
}

// The first copy's clearing is due at 300 ms, the second's at 500 ms. The check at 400 ms must
// still find "ada", and the one at 800 ms must find nothing.
TEST_F(Clipboard, OnlyTheLatestCopysClearingActs) {
  copy("password");
  std::this_thread::sleep_for(200ms);
  copy("username");
  std::this_thread::sleep_for(200ms);  // the first copy's task is due now
  EXPECT_EQ(clipboard->text(), "ada");
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(clipboard->text(), std::nullopt);
}

TEST_F(Clipboard, LockingClearsOnlyOurOwnTextAndForgetsTheFingerprint) {
  // An hour rules out the timer, so only locking can have emptied the clipboard.
  app.quick().clearAfter = 1h;
  copy("password");
  EXPECT_EQ(call("agent_vault_state", "main", {{"unlocked", false}}), Json(nullptr));
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(clipboard->text(), std::nullopt);

  // Second round: the other program's text survives the lock, yet the record of our copy is
  // dropped all the same.
  copy("password");
  clipboard->copyFromElsewhere("mine");
  call("agent_vault_state", "main", {{"unlocked", false}});
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(clipboard->text(), "mine");
  EXPECT_EQ(app.quick().copies->copied(), std::nullopt);
}

TEST_F(Clipboard, QuittingClearsACopyStillOnTheClipboard) {
  app.quick().clearAfter = 1h;
  copy("username");
  // There is no sleep after this, so the clearing has to be done by the time quit() returns.
  app.quit(0);
  EXPECT_EQ(clipboard->text(), std::nullopt);
  EXPECT_EQ(shell.exitStatus, 0);
}

TEST_F(Clipboard, TheVaultWindowCopiesThroughTheSamePath) {
  // The window that sends the command decides: the same command is refused from "quick" and
  // accepted from "main".
  EXPECT_EQ(call("vault_copy", "quick", {{"value", "x"}}),
            std::unexpected(std::string("not allowed")));
  EXPECT_EQ(call("vault_copy", "main", {{"value", "s3cret"}}), Json(nullptr));
  EXPECT_EQ(clipboard->text(), "s3cret");
  std::this_thread::sleep_for(600ms);
  EXPECT_EQ(clipboard->text(), std::nullopt);
}

TEST_F(Clipboard, TheOneShotSettingComesFromTheVaultWindowAndAppliesToLaterCopies) {
  EXPECT_EQ(call("clipboard_one_shot", "quick", {{"enabled", true}}),
            std::unexpected(std::string("not allowed")));
  copy("password");
  EXPECT_FALSE(clipboard->lastWasOneShot);
  EXPECT_EQ(call("clipboard_one_shot", "main", {{"enabled", true}}), Json(nullptr));
  // The previous copy hid Quick Access, so it is opened again before the next one.
  openOver(notes);
  copy("password");
  EXPECT_TRUE(clipboard->lastWasOneShot);
  EXPECT_EQ(call("vault_copy", "main", {{"value", "s3cret"}}), Json(nullptr));
  EXPECT_TRUE(clipboard->lastWasOneShot);
  EXPECT_EQ(call("clipboard_one_shot", "main", {{"enabled", false}}), Json(nullptr));
  EXPECT_EQ(call("vault_copy", "main", {{"value", "s3cret"}}), Json(nullptr));
  EXPECT_FALSE(clipboard->lastWasOneShot);
}

TEST_F(Clipboard, AFailedCopyStillAdvancesTheGeneration) {
  clipboard->fails = true;
  EXPECT_EQ(quick("quick_copy", {{"itemId", "i1"}, {"field", "password"}}),
            std::unexpected(std::string("Couldn't use the clipboard")));
  // One attempt moves the counter from 0 to 1 although nothing was copied. Quick Access also stays
  // visible, whereas a successful copy hides it.
  EXPECT_EQ(app.quick().copies->generation.load(), 1u);
  EXPECT_TRUE(shell.isVisible("quick"));
}

}  // namespace
}  // namespace obelin::quick
