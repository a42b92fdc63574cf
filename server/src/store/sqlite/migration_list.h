#pragma once

#include <string_view>
#include <vector>

namespace obelin::server {

struct Migration {
  std::string_view name;  // numbered file name; applied in order, each once
  std::string_view sql;
};

const std::vector<Migration>& migrationList();

}  // namespace obelin::server
