/*
 * Chooses the data folder through a lookup function, so a caller can supply its own environment,
 * and creates it on request. An explicit override is used as it stands; the configuration, home
 * and temporary folders get the application id appended, in that order of preference.
 */
#include "data_directory.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>

#include "build_config.h"

namespace obelin {

namespace fs = std::filesystem;

namespace {

// Treats an empty variable as unset, so the next candidate is tried.
std::optional<std::string> nonEmpty(const EnvLookup& env, const char* name) {
  auto value = env(name);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

std::optional<fs::path> homeDirectory(const EnvLookup& env) {
  if (auto home = nonEmpty(env, "HOME")) return fs::path(*home);
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && *pw->pw_dir) {
    return fs::path(pw->pw_dir);
  }
  return std::nullopt;
}

fs::path temporaryFolder(const EnvLookup& env) {
  if (auto tmp = nonEmpty(env, "TMPDIR")) return fs::path(*tmp);
  return fs::path("/tmp");
}

}  // namespace

EnvLookup processEnvironment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
  };
}

fs::path dataDirectory(const EnvLookup& env) {
  if (auto overridden = nonEmpty(env, "OBELIN_DATA_DIR")) return fs::path(*overridden);
  const fs::path id{std::string(build::appId)};
  // A relative XDG_CONFIG_HOME is invalid by the XDG rules and ignored.
  if (auto config = nonEmpty(env, "XDG_CONFIG_HOME"); config && fs::path(*config).is_absolute()) {
    return fs::path(*config) / id;
  }
  if (auto home = homeDirectory(env)) return *home / ".config" / id;
  return temporaryFolder(env) / id;
}

std::expected<fs::path, std::string> ensureDataDirectory(const EnvLookup& env) {
  const fs::path dir = dataDirectory(env);
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return dir;

  // Create parent by parent so that only folders we make get the private mode.
  fs::path built;
  for (const fs::path& part : dir) {
    built /= part;
    if (fs::exists(built, ec)) continue;
    // create_directory also returns false, without an error, when the folder has appeared since
    // the test above, so false alone is not a failure.
    if (!fs::create_directory(built, ec) && ec) return std::unexpected(ec.message());
    fs::permissions(built, fs::perms::owner_all, fs::perm_options::replace, ec);
  }
  // Catches a plain file at the path itself: it passes the exists() test in the loop but can't
  // serve as the folder.
  if (!fs::is_directory(dir, ec)) {
    return std::unexpected(ec ? ec.message() : std::string("not a directory: ") + dir.string());
  }
  return dir;
}

}  // namespace obelin
