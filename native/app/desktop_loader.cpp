// Finds the desktop module beside the program file and hands it the desktop
// role. The companions never come here, so they never map the toolkit.
#include "desktop_loader.h"

#include <dlfcn.h>

#include <cstdio>
#include <expected>
#include <filesystem>
#include <string>
#include <system_error>

#include "build_config.h"
#include "desktop_module.h"

namespace obelin::app {

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "obelin: %s\n", message.c_str());
  return 1;
}

std::expected<std::filesystem::path, std::string> modulePath() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::unexpected("couldn't find the program file: " + error.message());
  return program.parent_path() / OBELIN_DESKTOP_FILE;
}

}  // namespace

int runDesktopModule(int argc, char** argv) {
  const auto path = modulePath();
  if (!path) return fail(path.error());
  // Keeps the module loaded for the life of the process: the toolkit's threads outlive run().
  void* module = dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* why = dlerror();
    return fail("the desktop module " + path->string() + " couldn't be loaded (" +
                (why ? why : "unknown error") + "); reinstall Obelin");
  }
  const auto entry = reinterpret_cast<ObelinDesktopEntry>(dlsym(module, OBELIN_DESKTOP_ENTRY));
  if (entry == nullptr) {
    return fail("the desktop module " + path->string() +
                " is not an Obelin desktop module; reinstall Obelin");
  }
  const std::string version(build::version);
  const ObelinDesktopModule desktop = entry(version.c_str());
  if (desktop.run == nullptr) {
    return fail("the desktop module " + path->string() + " is version " +
                (desktop.version ? desktop.version : "(unknown)") +
                " but this program is version " + version + "; reinstall Obelin");
  }
  return desktop.run(argc, argv);
}

}  // namespace obelin::app
