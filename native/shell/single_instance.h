#pragma once

// One desktop application per user: an flock on a lock file decides who runs,
// and a Unix socket beside it carries a later launch's hand-over to the first.

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace obelin::shell {

class SingleInstance {
 public:
  enum class Role { Primary, Secondary };

  // Takes the lock, or finds that another instance holds it.
  static std::expected<std::unique_ptr<SingleInstance>, std::string> acquire(
      const std::filesystem::path& runtimeDir);

  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  Role role() const { return role_; }

  // Secondary: hands the arguments and working directory to the first instance.
  std::expected<void, std::string> handOver(const std::vector<std::string>& args) const;

  // Primary: listens for hand-overs on the runtime; `onHandOver` runs for each.
  std::expected<void, std::string> listen(std::function<void()> onHandOver);

 private:
  SingleInstance(Role role, int lockFd, std::filesystem::path socketPath)
      : role_(role), lockFd_(lockFd), socketPath_(std::move(socketPath)) {}

  Role role_;
  int lockFd_;
  std::filesystem::path socketPath_;
  struct Listener;
  std::shared_ptr<Listener> listener_;
};

}  // namespace obelin::shell
