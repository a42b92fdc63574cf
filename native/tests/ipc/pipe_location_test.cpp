/*
 * Checks the pipe name derived from the user and the data directory, and the token file: its
 * format, its replacement on each write and its permissions.
 */
#include "pipe_location.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

#include "test_desktop.h"

namespace obelin::ipc {
namespace {

EnvLookup envOf(std::map<std::string, std::string> vars) {
  return [vars](const char* name) -> std::optional<std::string> {
    const auto found = vars.find(name);
    if (found == vars.end()) return std::nullopt;
    return found->second;
  };
}

TEST(PipeName, FollowsTheUserAndTheDataDirectory) {
  // The space in the user name is dropped. The suffix c21 is hex for 3105, which equals 97 * 31 +
  // 98 from the bytes of "ab".
  EXPECT_EQ(pipeName(envOf({{"USERNAME", "Ann Lee"}, {"OBELIN_DATA_DIR", "ab"}})),
            "obelin-AnnLee-c21");
  // Set but empty still adds a suffix, while an unset variable adds none.
  EXPECT_EQ(pipeName(envOf({{"USERNAME", "Ann"}, {"OBELIN_DATA_DIR", ""}})), "obelin-Ann-0");
  EXPECT_EQ(pipeName(envOf({{"USER", "bob_2"}})), "obelin-bob2");
  EXPECT_EQ(pipeName(envOf({})), "obelin-user");
}

TEST(Token, IsFreshHexWrittenPrivately) {
  testing::TempFolders folders;
  const auto first = writeNewToken(folders.dataDir());
  const auto second = writeNewToken(folders.dataDir());
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->size(), 64u);
  EXPECT_EQ(first->find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(*first, *second);
  // The second write replaced the first token.
  EXPECT_EQ(readToken(folders.dataDir()), *second);
  struct stat info {};
  ASSERT_EQ(stat((folders.dataDir() / "ipc.token").c_str(), &info), 0);
  // The mask keeps only the permission bits: read and write for the owner, nothing for others.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace obelin::ipc
