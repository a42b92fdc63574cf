// The companions as a browser or an agent host starts them: the toolkit and the
// web engine must never be mapped, and the desktop module is loaded only for
// the desktop role, with a clear refusal when it is missing or foreign.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "build_config.h"
#include "raw_peer.h"

namespace obelin::testing {
namespace {

namespace fs = std::filesystem;

std::string mapsOf(int pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/maps");
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

struct Companion {
  const char* name;
  std::vector<std::string> args;
  std::string firstRequest;
  // True once the answer to the first request came: by then the program's
  // libraries are all mapped.
  bool (*answered)(Child&);
};

bool mcpAnswered(Child& child) {
  const auto line = child.readOutLine();
  return line && line->find("\"id\":1") != std::string::npos;
}

bool hostAnswered(Child& child) {
  // A status frame may come first.
  for (int i = 0; i < 3; ++i) {
    const auto frame = readNativeFrame(child);
    if (!frame) return false;
    if (frame->find("\"id\":\"first\"") != std::string::npos) return true;
  }
  return false;
}

TEST(CompanionLibraries, NeitherCompanionMapsTheToolkitOrTheWebEngine) {
  const Companion companions[] = {
      {"agent server",
       {"obelin", "--mcp"},
       R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18",)"
       R"("capabilities":{},"clientInfo":{"name":"test","version":"1"}}})"
       "\n",
       mcpAnswered},
      {"browser host",
       {"obelin", "chrome-extension://hkcdjgdfbhmfnibkejbaaomegbnnmnnm/"},
       nativeFrame(R"({"id":"first","method":"status","params":{}})"),
       hostAnswered},
  };
  for (const Companion& companion : companions) {
    SCOPED_TRACE(companion.name);
    TempFolders folders;
    Child child(companion.args, folders.childEnvironment());
    ASSERT_TRUE(child.write(companion.firstRequest));
    ASSERT_TRUE(companion.answered(child));
    const std::string maps = mapsOf(child.pid());
    EXPECT_NE(maps.find("libc.so"), std::string::npos) << "the maps were read";
    for (const char* library : {"libgtk-3", "libgdk-3", "libwebkit2gtk", "libjavascriptcoregtk",
                                "libgstreamer", "obelin-desktop"}) {
      EXPECT_EQ(maps.find(library), std::string::npos) << library << " is mapped";
    }
    EXPECT_EQ(child.finish().status, 0);
  }
}

#ifdef OBELIN_DESKTOP_MODULE
// A copy of the program file in a folder of its own, with or without a module beside it.
class LoneProgram {
 public:
  explicit LoneProgram(const fs::path& module = {}) {
    fs::create_directories(folder_);
    fs::copy_file(fs::path(OBELIN_BIN_DIR) / "obelin", folder_ / "obelin");
    if (!module.empty()) fs::copy_file(module, folder_ / "obelin-desktop.so");
  }
  ~LoneProgram() { fs::remove_all(folder_); }
  LoneProgram(const LoneProgram&) = delete;
  LoneProgram& operator=(const LoneProgram&) = delete;

  fs::path modulePath() const { return folder_ / "obelin-desktop.so"; }
  RunResult startDesktop() const {
    Child child({"obelin"}, folders_.childEnvironment(), folder_ / "obelin");
    return child.finish();
  }

 private:
  TempFolders folders_;
  fs::path folder_ = folders_.dataDir().parent_path() / "program";
};

TEST(DesktopModule, MissingModuleIsNamedWithAFailingStatus) {
  const LoneProgram program;
  const RunResult result = program.startDesktop();
  EXPECT_EQ(result.status, 1);
  const std::string start =
      "obelin: the desktop module " + program.modulePath().string() + " couldn't be loaded (";
  EXPECT_TRUE(result.err.starts_with(start)) << result.err;
  EXPECT_TRUE(result.err.ends_with("); reinstall Obelin\n")) << result.err;
  EXPECT_EQ(result.out, "");
}

TEST(DesktopModule, ModuleOfAnotherVersionIsRefused) {
  const LoneProgram program(OBELIN_OTHER_VERSION_MODULE);
  const RunResult result = program.startDesktop();
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "obelin: the desktop module " + program.modulePath().string() +
                            " is version 0.0.0-other but this program is version " +
                            std::string(build::version) + "; reinstall Obelin\n");
}
#endif

}  // namespace
}  // namespace obelin::testing
