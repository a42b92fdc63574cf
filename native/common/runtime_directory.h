#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "data_directory.h"

namespace obelin {

// Per-user folder for sockets and locks: $XDG_RUNTIME_DIR, else /tmp/obelin-<uid>
// created with mode 0700. An existing fallback folder must be ours and private,
// or another local user could sit between Obelin and its companions.
std::expected<std::filesystem::path, std::string> runtimeDirectory(
    const EnvLookup& env = processEnvironment());

}  // namespace obelin
