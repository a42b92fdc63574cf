#pragma once

#include <cstddef>

namespace obelin::ipc {

// write() in full, retrying on interruption; false on failure.
bool writeAll(int fd, const char* data, std::size_t size);

}  // namespace obelin::ipc
