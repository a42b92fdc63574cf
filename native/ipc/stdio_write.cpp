/*
 * Loops because one write() may accept only part of the data; each pass resumes after the bytes
 * already taken.
 */
#include "stdio_write.h"

#include <unistd.h>

#include <cerrno>

namespace obelin::ipc {

bool writeAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace obelin::ipc
