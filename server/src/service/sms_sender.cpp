/*
 * Keeps texts in memory under a mutex and, when a path is set, also appends them to a file.
 */
#include "service/sms_sender.h"

#include <fcntl.h>
#include <unistd.h>

namespace obelin::server {

bool RecordingSmsSender::send(const std::string& phone, const std::string& text) {
  std::lock_guard lock(mutex_);
  // Stored before the file is tried, so a message whose open or write fails returns false but
  // still shows in sent().
  sent_.emplace_back(phone, text);
  if (!path_.empty()) {
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const std::string line = phone + " " + text + "\n";
    const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    ::close(fd);
    return ok;
  }
  return true;
}

std::vector<std::pair<std::string, std::string>> RecordingSmsSender::sent() const {
  std::lock_guard lock(mutex_);
  return sent_;
}

}  // namespace obelin::server
