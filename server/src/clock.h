#pragma once

#include <cstdint>
#include <string>

namespace obelin::server {

std::int64_t nowMs();                  // milliseconds since the Unix epoch
std::string isoTime(std::int64_t ms);  // RFC 3339 in UTC with milliseconds

}  // namespace obelin::server
