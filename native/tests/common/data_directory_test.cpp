/*
 * Checks how the data directory is chosen from environment variables and how it is created on
 * disk. The variables come from an in-memory map, so the real environment plays no part.
 */
#include "data_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>

namespace obelin {
namespace {

namespace fs = std::filesystem;

// The lambda owns the map, so the lookup stays valid after the call. A variable set to "" is
// returned as an empty string, distinct from an unset one.
EnvLookup fakeEnv(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(DataDirectory, FollowsTheRule) {
  EXPECT_EQ(dataDirectory(fakeEnv({{"OBELIN_DATA_DIR", "/srv/x"}, {"HOME", "/home/u"}})), "/srv/x");
  EXPECT_EQ(dataDirectory(fakeEnv({{"OBELIN_DATA_DIR", "rel/dir"}})), "rel/dir");
  // An empty override counts as unset and falls through to HOME.
  EXPECT_EQ(dataDirectory(fakeEnv({{"OBELIN_DATA_DIR", ""}, {"HOME", "/home/u"}})),
            "/home/u/.config/app.obelin.desktop");
  EXPECT_EQ(dataDirectory(fakeEnv({{"XDG_CONFIG_HOME", "/cfg"}, {"HOME", "/home/u"}})),
            "/cfg/app.obelin.desktop");
  // A relative XDG_CONFIG_HOME is ignored, whereas a relative OBELIN_DATA_DIR is used as given.
  EXPECT_EQ(dataDirectory(fakeEnv({{"XDG_CONFIG_HOME", "cfg"}, {"HOME", "/home/u"}})),
            "/home/u/.config/app.obelin.desktop");
}

TEST(DataDirectory, EnsureCreatesPrivateFoldersAndReportsFailures) {
  // The process id keeps test processes running at the same time out of each other's folders.
  const fs::path root = fs::temp_directory_path() / ("obelin-dd-" + std::to_string(getpid()));
  fs::remove_all(root);
  const fs::path target = root / "a" / "b";
  auto made = ensureDataDirectory(fakeEnv({{"OBELIN_DATA_DIR", target.string()}}));
  ASSERT_TRUE(made.has_value()) << made.error();
  EXPECT_EQ(*made, target);
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_all);
  // A directory that already exists is a success, not an error.
  EXPECT_TRUE(ensureDataDirectory(fakeEnv({{"OBELIN_DATA_DIR", target.string()}})).has_value());

  // A regular file in the place of a parent folder makes creation fail.
  const fs::path blocker = root / "file";
  std::FILE* f = std::fopen(blocker.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  auto failed = ensureDataDirectory(fakeEnv({{"OBELIN_DATA_DIR", (blocker / "x").string()}}));
  EXPECT_FALSE(failed.has_value());
  fs::remove_all(root);
}

}  // namespace
}  // namespace obelin
