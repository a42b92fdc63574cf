/*
 * Makes this program known to Chromium-based browsers as a native-messaging host.
 * registerWithBrowsers finds the program's path, renders one manifest and writes it to the folders
 * the environment leads to. An identical manifest is left alone, so repeated runs change nothing
 * until the path or the ids differ.
 */
#include "browser_registration.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <system_error>

#include "allowed_extensions.h"
#include "build_config.h"

namespace obelin::native_messaging {

namespace fs = std::filesystem;

namespace {

std::string manifestName() {
  return std::string(build::appId) + ".json";
}

std::expected<fs::path, std::string> programPath() {
  std::error_code ec;
  // The link names the running file itself, whatever command or working directory started it.
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::unexpected("couldn't find the program file: " + ec.message());
  return p;
}

std::optional<std::string> readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

std::string hostManifest(const fs::path& program, const std::vector<std::string>& ids) {
  nlohmann::json origins = nlohmann::json::array();
  // The closing slash is part of the origin, and isAllowedOrigin requires it too.
  for (const auto& id : ids) origins.push_back("chrome-extension://" + id + "/");
  // nlohmann's object keeps its members sorted, which is the order wanted here.
  const nlohmann::json manifest{{"allowed_origins", origins},
                                {"description", "Obelin for desktop"},
                                {"name", std::string(build::appId)},
                                {"path", program.string()},
                                {"type", "stdio"}};
  return manifest.dump(2);
}

std::vector<fs::path> manifestDirectories(const EnvLookup& env) {
  // The override replaces the browser folders instead of adding to them; an empty value counts as
  // unset.
  if (auto dir = env("OBELIN_DATA_DIR"); dir && !dir->empty()) {
    return {fs::path(*dir) / "NativeMessagingHosts"};
  }
  fs::path config;
  // An empty or relative value isn't absolute and falls through to HOME. HOME=/home/u then gives
  // /home/u/.config/google-chrome/NativeMessagingHosts as the first folder.
  if (auto xdg = env("XDG_CONFIG_HOME"); xdg && fs::path(*xdg).is_absolute()) {
    config = *xdg;
  } else if (auto home = env("HOME"); home && !home->empty()) {
    config = fs::path(*home) / ".config";
  } else {
    return {};
  }
  return {config / "google-chrome" / "NativeMessagingHosts",
          config / "chromium" / "NativeMessagingHosts",
          config / "microsoft-edge" / "NativeMessagingHosts",
          config / "BraveSoftware" / "Brave-Browser" / "NativeMessagingHosts"};
}

std::expected<fs::path, std::string> writeManifestFile(const fs::path& directory,
                                                       const std::string& manifest) {
  const fs::path file = directory / manifestName();
  // A file that can't be opened gives nullopt, which equals no string, so the write goes ahead.
  if (readFile(file) == manifest) return file;

  std::error_code ec;
  fs::create_directories(directory, ec);
  if (ec) return std::unexpected(directory.string() + ": " + ec.message());

  // Kept in the target's own directory, so the rename stays on one file system and a browser sees
  // either the old manifest or the new one.
  const fs::path temporary = directory / (manifestName() + ".tmp");
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << manifest;
    // Flushed before the test, since a full disk may show only when the buffer is written out.
    out.flush();
    if (!out) return std::unexpected(temporary.string() + ": couldn't write the file");
  }
  fs::rename(temporary, file, ec);
  if (ec) {
    fs::remove(temporary, ec);
    return std::unexpected(file.string() + ": " + ec.message());
  }
  return file;
}

std::expected<void, std::string> registerWithBrowsers(const EnvLookup& env) {
  auto program = programPath();
  if (!program) return std::unexpected(program.error());
  const std::string manifest = hostManifest(*program, allowedExtensionIds());
  const auto directories = manifestDirectories(env);
  if (directories.empty()) return std::unexpected("no home directory");
  for (const fs::path& dir : directories) {
    // Folders written before a failure keep their new manifest.
    if (auto written = writeManifestFile(dir, manifest); !written) {
      return std::unexpected(written.error());
    }
  }
  return {};
}

}  // namespace obelin::native_messaging
