#pragma once

// Where the desktop application listens and the token that proves a peer may
// talk to it. On Linux the pipe is a Unix socket in the per-user runtime
// directory.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "data_directory.h"

namespace obelin::ipc {

// "obelin-" + the user's letters and digits + "-<hash of OBELIN_DATA_DIR>" when set.
std::string pipeName(const EnvLookup& env = processEnvironment());

// The socket path in the per-user runtime directory (created private when
// it is the fallback under /tmp).
std::expected<std::filesystem::path, std::string> pipePath(const EnvLookup& env);

// Writes a fresh token to ipc.token (mode 0600) in `dataDir` and returns it.
std::expected<std::string, std::string> writeNewToken(const std::filesystem::path& dataDir);

// The whole token file, or nullopt when it cannot be read.
std::optional<std::string> readToken(const std::filesystem::path& dataDir);

}  // namespace obelin::ipc
