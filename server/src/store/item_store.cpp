/*
 * Renders one item record as JSON, with both times passed through isoTime and deletedAt written as
 * null while the item isn't deleted.
 */
#include "store/item_store.h"

#include "clock.h"

namespace obelin::server {

nlohmann::json itemJson(const ItemRecord& i) {
  return {{"id", i.id},
          {"vaultId", i.vaultId},
          {"encOverview", i.encOverview},
          {"encDetails", i.encDetails},
          {"version", i.version},
          {"seq", i.seq},
          {"deletedAt", i.deletedAt ? nlohmann::json(isoTime(*i.deletedAt)) : nlohmann::json()},
          {"updatedAt", isoTime(i.updatedAt)}};
}

}  // namespace obelin::server
