// Runs the real program file with each kind of command line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

// POSIX leaves the declaration of this variable to the program. Passing it to posix_spawn gives
// the child the test's own environment.
extern char** environ;

namespace {

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Reads until the end of the stream, which comes only once every write end of the pipe is closed,
// and then closes the descriptor it was given.
std::string drain(int fd) {
  std::string text;
  std::array<char, 4096> buf{};
  for (ssize_t n; (n = read(fd, buf.data(), buf.size())) > 0;) text.append(buf.data(), size_t(n));
  close(fd);
  return text;
}

// argv[0] is chosen by the test, so the program path itself can be made to look like an origin.
Outcome run(std::vector<std::string> argv) {
  int outPipe[2], errPipe[2];
  EXPECT_EQ(pipe(outPipe), 0);
  EXPECT_EQ(pipe(errPipe), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  std::vector<char*> args;
  // These pointers refer to the strings in argv, so the vector must stay unchanged until the
  // spawn. The null pointer marks the end of the list.
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  const std::string program = std::string(OBELIN_BIN_DIR) + "/obelin";
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Without closing the parent's write ends, drain() would wait forever for an end of stream.
  close(outPipe[1]);
  close(errPipe[1]);
  EXPECT_EQ(rc, 0);
  Outcome o;
  o.out = drain(outPipe[0]);
  o.err = drain(errPipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // Follows the shell's habit for signals: an abort, signal 6, gives 134.
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return o;
}

TEST(RoleProcess, AgentServerWithEmptyInputExitsQuietly) {
  const Outcome o = run({"obelin", "--mcp"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "");
}

TEST(RoleProcess, BarePrefixSelectsHostWhichRefusesIt) {
  // The prefix wins although --mcp comes first.
  const Outcome o = run({"obelin", "--mcp", "chrome-extension://"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(
      o.err,
      "obelin: native messaging from chrome-extension:// refused (not an Obelin extension)\n");
}

TEST(RoleProcess, ProgramPathIsNeverTested) {
  const Outcome o = run({"chrome-extension://hkcdjgdfbhmfnibkejbaaomegbnnmnnm/", "--mcp"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
}

}  // namespace
