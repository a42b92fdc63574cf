#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "data_directory.h"

namespace obelin::native_messaging {

// The native-messaging host manifest, two-space indented, members in alphabetical order.
std::string hostManifest(const std::filesystem::path& program, const std::vector<std::string>& ids);

// Where the browsers look for it: $OBELIN_DATA_DIR/NativeMessagingHosts when
// set, else the NativeMessagingHosts folders of Chrome, Chromium, Edge and Brave.
std::vector<std::filesystem::path> manifestDirectories(const EnvLookup& env);

// Compares, then writes through a temporary file and a rename; an identical
// file is left untouched. Answers the manifest's path.
std::expected<std::filesystem::path, std::string> writeManifestFile(
    const std::filesystem::path& directory, const std::string& manifest);

// Writes the manifest for the running program into every folder, stopping at
// the first failure.
std::expected<void, std::string> registerWithBrowsers(const EnvLookup& env = processEnvironment());

}  // namespace obelin::native_messaging
