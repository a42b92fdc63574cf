#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace obelin {

// Reads one environment variable; empty optional when unset.
using EnvLookup = std::function<std::optional<std::string>(const char*)>;

EnvLookup processEnvironment();

// Where Obelin keeps its files: OBELIN_DATA_DIR when set and not empty, used
// unchanged; else $XDG_CONFIG_HOME (default ~/.config) joined with the
// application id; without a home directory, the temporary folder joined with it.
// Creates nothing.
std::filesystem::path dataDirectory(const EnvLookup& env = processEnvironment());

// Creates the data directory and its missing parents (new folders mode 0700),
// then returns it; or the file-system error text.
std::expected<std::filesystem::path, std::string> ensureDataDirectory(
    const EnvLookup& env = processEnvironment());

}  // namespace obelin
