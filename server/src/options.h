/*
 * Declares the step from raw command-line arguments to a filled Config, with failures returned as
 * message text.
 */
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "service/config.h"

namespace obelin::server {

struct ParsedOptions {
  Config config;
  // When set, config.databasePath may still be empty, because the default isn't looked up.
  bool help = false;
};

std::expected<ParsedOptions, std::string> parseOptions(const std::vector<std::string>& args);
std::string helpText();
// $XDG_DATA_HOME/obelin-server/obelin.db, else ~/.local/share/obelin-server/obelin.db.
std::expected<std::string, std::string> defaultDatabasePath();

}  // namespace obelin::server
