// Frames, origins and extension messages, without a process.
#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "extension_io.h"
#include "extension_origin.h"
#include "frame_io.h"

namespace obelin::native_messaging {
namespace {

using nlohmann::json;

// Least significant byte first: 7 becomes 07 00 00 00. The shifts bind tighter than &, so each
// byte is masked after it has been moved down.
std::string lengthPrefix(std::uint32_t n) {
  return {char(n & 0xFF), char(n >> 8 & 0xFF), char(n >> 16 & 0xFF), char(n >> 24 & 0xFF)};
}

// Feeds `bytes` through a pipe and reads frames until the input ends.
std::vector<FrameRead> readAll(const std::string& bytes) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  // Writing needs its own thread: a pipe holds a limited amount, so a frame of the maximum size
  // would block before any reading began. Input left unread after an error must fit in the pipe,
  // as the read end stays open until the writer is joined.
  std::thread writer([&] {
    std::string_view left = bytes;
    while (!left.empty()) {
      const ssize_t n = write(fds[1], left.data(), left.size());
      if (n <= 0) break;
      left.remove_prefix(std::size_t(n));
    }
    // Without this close the reader would wait for more bytes instead of seeing the end of input.
    close(fds[1]);
  });
  std::vector<FrameRead> frames;
  // The reason for stopping is stored too, so the result is never empty and its last element is
  // always the end or the error.
  for (;;) {
    frames.push_back(readFrame(fds[0]));
    if (!std::holds_alternative<SecureBytes>(frames.back())) break;
  }
  writer.join();
  close(fds[0]);
  return frames;
}

std::string errorOf(const FrameRead& read) {
  if (const auto* e = std::get_if<InputError>(&read)) return e->text;
  return std::holds_alternative<InputEnded>(read) ? "ended" : "frame";
}

TEST(Frames, LengthLimitAndEnds) {
  const std::string exact(kMaxFrameBytes, 'x');
  // The limit itself is allowed, and the small frame after it shows that the reader still starts
  // at the right byte.
  auto frames = readAll(lengthPrefix(kMaxFrameBytes) + exact + lengthPrefix(2) + "{}");
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(std::get<SecureBytes>(frames[0]).size(), kMaxFrameBytes);
  EXPECT_EQ(std::get<SecureBytes>(frames[1]).size(), 2u);
  EXPECT_EQ(errorOf(frames[2]), "ended");

  EXPECT_EQ(errorOf(readAll(lengthPrefix(kMaxFrameBytes + 1)).back()), "frame too large");
  // Five bytes are announced and two arrive.
  EXPECT_EQ(errorOf(readAll(lengthPrefix(5) + "{}").back()), "input ended inside a frame");
  // The input stops within the length prefix, which counts as inside a frame as well.
  EXPECT_EQ(errorOf(readAll("\x02\x00").back()), "input ended inside a frame");
}

TEST(Frames, EncodingIsLittleEndianAndBounded) {
  const auto frame = encodeFrame(json{{"a", 1}});
  ASSERT_TRUE(frame);
  EXPECT_EQ(std::string(frame->begin(), frame->end()), lengthPrefix(7) + R"({"a":1})");
  // Encoding a string adds two quotes, so kMaxFrameBytes - 2 characters fill the limit exactly and
  // one more goes over it.
  EXPECT_TRUE(encodeFrame(json(std::string(kMaxFrameBytes - 2, 'x'))));
  EXPECT_EQ(encodeFrame(json(std::string(kMaxFrameBytes - 1, 'x'))).error(),
            "message too large for the browser");
}

TEST(Origins, OnlyTheExactShapeWithAKnownId) {
  const std::vector<std::string> ids = {std::string(32, 'a')};
  const std::string good = "chrome-extension://" + std::string(32, 'a') + "/";
  EXPECT_TRUE(isAllowedOrigin(good, ids));
  // In order: capitals, a letter beyond p, no closing slash, 31 letters, a well-formed id that
  // isn't in the list, and no id at all.
  const std::string refused[] = {
      "chrome-extension://" + std::string(32, 'A') + "/",
      "chrome-extension://" + std::string(31, 'a') + "q/",
      "chrome-extension://" + std::string(32, 'a'),
      "chrome-extension://" + std::string(31, 'a') + "/",
      "chrome-extension://" + std::string(32, 'b') + "/",
      "chrome-extension://",
  };
  for (const auto& origin : refused) EXPECT_FALSE(isAllowedOrigin(origin, ids)) << origin;
}

TEST(ExtensionMessages, RequestsAnswersAndNoise) {
  const auto request = classifyExtensionMessage(json::parse(R"({"id":"1","method":"m"})"));
  ASSERT_TRUE(request && std::holds_alternative<ExtensionRequest>(*request));
  // Missing params are accepted and read as null.
  EXPECT_TRUE(std::get<ExtensionRequest>(*request).params.is_null());

  const auto answerOf = [](const char* text) {
    return std::get<ExtensionAnswer>(*classifyExtensionMessage(json::parse(text))).outcome;
  };
  EXPECT_EQ(answerOf(R"({"id":"a1","error":null,"result":3})"), ipc::Outcome(json(3)));
  // An error that isn't text still means failure, under a general message.
  EXPECT_EQ(answerOf(R"({"id":"a1","error":4})").error(), "failed");
  // A method that isn't a string doesn't make a request; the message is taken as an answer whose
  // result is null.
  EXPECT_EQ(answerOf(R"({"id":"a1","method":5})"), ipc::Outcome(json(nullptr)));
  // The id has to be a string, so the number 1 is refused.
  EXPECT_FALSE(classifyExtensionMessage(json::parse(R"({"id":1,"method":"m"})")));
  EXPECT_FALSE(classifyExtensionMessage(json::parse(R"(["x"])")));
}

}  // namespace
}  // namespace obelin::native_messaging
