/*
 * Takes the folder the environment names as it is, or else creates and checks a fallback under
 * /tmp.
 */
#include "runtime_directory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace obelin {

std::expected<std::filesystem::path, std::string> runtimeDirectory(const EnvLookup& env) {
  if (auto dir = env("XDG_RUNTIME_DIR"); dir && !dir->empty()) return std::filesystem::path(*dir);

  const std::filesystem::path dir = "/tmp/obelin-" + std::to_string(getuid());
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    return std::unexpected(dir.string() + ": " + std::strerror(errno));
  }
  struct stat st {};
  // lstat does not follow symbolic links, so a link under this name fails the directory test.
  if (lstat(dir.c_str(), &st) != 0)
    return std::unexpected(dir.string() + ": " + std::strerror(errno));
  // Mode 0750 leaves 050 here and is refused.
  if (!S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0) {
    return std::unexpected(dir.string() + ": not a private folder of this user");
  }
  return dir;
}

}  // namespace obelin
