/*
 * Checks how the program registers as a native messaging host: which extension IDs it allows, the
 * manifest text, the folders that receive it and how the file is written. The code under test
 * reads its environment through a lookup function, so env() supplies the variables and the real
 * home folder plays no part. Tests that write files do so below Scratch's own folder, and the last
 * one runs the whole path from environment to files.
 */
#include "browser_registration.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "allowed_extensions.h"

namespace obelin::native_messaging {
namespace {

namespace fs = std::filesystem;

// A name missing from the map gives nullopt, while one mapped to "" gives an empty string, so
// tests can tell unset from empty. The map is moved into the returned function and lives as long
// as it does.
EnvLookup env(std::map<std::string, std::string> vars) {
  return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

struct Scratch : testing::Test {
  // The process id keeps parallel runs apart. The folder is removed before and after each test but
  // not created, so the code under test has to make the folders it needs.
  fs::path dir = fs::temp_directory_path() / ("obelin-reg-" + std::to_string(getpid()));
  Scratch() { fs::remove_all(dir); }
  ~Scratch() override { fs::remove_all(dir); }
};

// An ID is 32 letters from a to p. Surrounding white space is trimmed; a repeat of our own ID, the
// letter q and a length of 31 each leave the list with our own ID alone.
TEST(AllowedExtensions, ExtraIdOnlyWhenWellFormedAndNew) {
  const std::string own(32, 'a');
  EXPECT_EQ(allowedExtensionIds(own, ""), std::vector<std::string>{own});
  EXPECT_EQ(allowedExtensionIds(own, "  " + std::string(32, 'p') + "\n"),
            (std::vector<std::string>{own, std::string(32, 'p')}));
  EXPECT_EQ(allowedExtensionIds(own, own).size(), 1u);
  EXPECT_EQ(allowedExtensionIds(own, std::string(32, 'q')).size(), 1u);
  EXPECT_EQ(allowedExtensionIds(own, std::string(31, 'b')).size(), 1u);
}

// Compared as whole text, so a change in key order, indentation or the slash after the extension
// ID fails here.
TEST(HostManifest, ExactShape) {
  EXPECT_EQ(hostManifest("/opt/obelin/obelin", {std::string(32, 'a')}),
            "{\n"
            "  \"allowed_origins\": [\n"
            "    \"chrome-extension://aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/\"\n"
            "  ],\n"
            "  \"description\": \"Obelin for desktop\",\n"
            "  \"name\": \"app.obelin.desktop\",\n"
            "  \"path\": \"/opt/obelin/obelin\",\n"
            "  \"type\": \"stdio\"\n"
            "}");
}

TEST(ManifestDirectories, DataDirOverrideOrTheFourBrowsers) {
  EXPECT_EQ(manifestDirectories(env({{"OBELIN_DATA_DIR", "/d"}, {"HOME", "/h"}})),
            std::vector<fs::path>{"/d/NativeMessagingHosts"});
  // An empty override counts as unset, so the browser folders under HOME are used. The order in
  // this list is also the order of registration.
  const auto browsers = manifestDirectories(env({{"OBELIN_DATA_DIR", ""}, {"HOME", "/h"}}));
  EXPECT_EQ(browsers,
            (std::vector<fs::path>{"/h/.config/google-chrome/NativeMessagingHosts",
                                   "/h/.config/chromium/NativeMessagingHosts",
                                   "/h/.config/microsoft-edge/NativeMessagingHosts",
                                   "/h/.config/BraveSoftware/Brave-Browser/NativeMessagingHosts"}));
}

TEST_F(Scratch, WritesOnceAndRewritesOnlyWhenChanged) {
  const fs::path hosts = dir / "NativeMessagingHosts";
  auto first = writeManifestFile(hosts, "one");
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_EQ(*first, hosts / "app.obelin.desktop.json");
  const auto stamp = fs::last_write_time(*first);
  const auto inode = fs::hard_link_count(*first);

  // Moves the time back an hour, so that a rewrite would show as a clear jump even where the file
  // system keeps coarse times.
  fs::last_write_time(*first, stamp - std::chrono::hours(1));
  ASSERT_TRUE(writeManifestFile(hosts, "one").has_value());
  EXPECT_EQ(fs::last_write_time(*first), stamp - std::chrono::hours(1))
      << "identical file rewritten";
  EXPECT_EQ(fs::hard_link_count(*first), inode);

  ASSERT_TRUE(writeManifestFile(hosts, "two").has_value());
  std::ifstream in(*first);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "two");
  // No temporary neighbour may be left beside the manifest after a successful write.
  EXPECT_FALSE(fs::exists(hosts / "app.obelin.desktop.json.tmp"));
}

TEST_F(Scratch, FirstFailureStopsTheLoop) {
  // Edge's folder is blocked by a file: Chrome and Chromium get the manifest, Brave does not.
  const fs::path config = dir / "config";
  fs::create_directories(config);
  // A plain file in the folder's place makes it impossible to create anything below it, even for
  // root, which mere permissions would not stop.
  std::ofstream(config / "microsoft-edge") << "not a folder";
  auto result =
      registerWithBrowsers(env({{"XDG_CONFIG_HOME", config.string()}, {"HOME", dir.string()}}));
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(fs::exists(config / "google-chrome/NativeMessagingHosts/app.obelin.desktop.json"));
  EXPECT_TRUE(fs::exists(config / "chromium/NativeMessagingHosts/app.obelin.desktop.json"));
  // Not even Brave's parent folder is made, while the manifests already written for the two
  // earlier browsers stay in place: a failure undoes nothing.
  EXPECT_FALSE(fs::exists(config / "BraveSoftware"));
}

}  // namespace
}  // namespace obelin::native_messaging
