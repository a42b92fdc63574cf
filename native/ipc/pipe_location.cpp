/*
 * Derives the socket's name and path from the environment and stores the token in the data
 * directory. Processes with the same user name, OBELIN_DATA_DIR and runtime directory arrive at
 * the same path without exchanging anything, so a change to the derivation must reach both ends.
 */
#include "pipe_location.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>

#include "handshake_proof.h"
#include "random_hex.h"
#include "runtime_directory.h"

namespace obelin::ipc {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTokenFile = "ipc.token";

std::string hexNoPrefix(std::uint64_t value) {
  std::ostringstream out;
  out << std::hex << value;
  return out.str();
}

// Dropping everything but ASCII letters and digits keeps slashes out of the path: "j.doe-1"
// becomes "jdoe1". A name with no such characters gives an empty part, not "user".
std::string userPart(const EnvLookup& env) {
  std::optional<std::string> name = env("USERNAME");
  if (!name) name = env("USER");
  if (!name) return "user";
  std::string part;
  for (const char c : *name) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      part.push_back(c);
    }
  }
  return part;
}

std::string errnoText(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

}  // namespace

std::string pipeName(const EnvLookup& env) {
  std::string name = "obelin-" + userPart(env);
  if (const auto dir = env("OBELIN_DATA_DIR")) {
    std::uint64_t h = 0;
    // The hash wraps modulo 2^64. For "ab" it is 97 * 31 + 98 = 3105, written "c21". The cast
    // gives bytes above 127 the same value whether char is signed or not.
    for (const char c : *dir) h = h * 31 + static_cast<unsigned char>(c);
    name += "-" + hexNoPrefix(h);
  }
  return name;
}

std::expected<fs::path, std::string> pipePath(const EnvLookup& env) {
  const auto dir = runtimeDirectory(env);
  if (!dir) return std::unexpected(dir.error());
  fs::path path = *dir / pipeName(env);
  // A path as long as sun_path is refused too, leaving room for the terminating zero.
  if (path.native().size() >= sizeof(sockaddr_un::sun_path)) {
    return std::unexpected("the local connection path is too long: " + path.string());
  }
  return path;
}

std::expected<std::string, std::string> writeNewToken(const fs::path& dataDir) {
  const fs::path file = dataDir / kTokenFile;
  // O_NOFOLLOW makes the open fail when the file itself is a symbolic link.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return std::unexpected(errnoText("couldn't write " + file.string()));
  // An older file may have been created with a wider mode.
  fchmod(fd, 0600);
  std::string token = randomHex(kNonceBytes);
  std::size_t written = 0;
  // write may take only part of the token or be interrupted by a signal, so the loop resumes at
  // the first unwritten byte.
  while (written < token.size()) {
    const ssize_t n = ::write(fd, token.data() + written, token.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Built before close, which may change errno.
      const std::string error = errnoText("couldn't write " + file.string());
      ::close(fd);
      return std::unexpected(error);
    }
    written += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return token;
}

std::optional<std::string> readToken(const fs::path& dataDir) {
  std::ifstream in(dataDir / kTokenFile, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return std::nullopt;
  // Returned untrimmed, since handshakeProof trims it; an empty file gives an empty string, not
  // nullopt.
  return content.str();
}

}  // namespace obelin::ipc
