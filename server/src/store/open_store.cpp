/*
 * Picks the storage backend by exact name; a name other than sqlite comes back as an error value
 * that quotes it, with nothing opened.
 */
#include "store/open_store.h"

#include "store/sqlite/sqlite_store.h"

namespace obelin::server {

std::expected<std::unique_ptr<Store>, std::string> openStore(const std::string& backend,
                                                             const std::string& location,
                                                             std::shared_ptr<const Clock> clock) {
  if (backend == "sqlite") return SqliteStore::open(location, std::move(clock));
  return std::unexpected("unknown store \"" + backend + "\"; this server has: sqlite");
}

}  // namespace obelin::server
