// The desktop module's entry point: hands the program the desktop role only
// when both were built from the same version.
#include "desktop_module.h"

#include <string_view>

#include "build_config.h"
#include "roles.h"

extern "C" __attribute__((visibility("default"))) ObelinDesktopModule obelin_desktop_module(
    const char* programVersion) {
  // The version is a string literal, so its data ends with a NUL.
  const std::string_view version = obelin::build::version;
  const bool same = programVersion != nullptr && version == programVersion;
  return {.version = version.data(), .run = same ? &obelin::shell::runDesktop : nullptr};
}
