/*
 * Turns stored account and item records into the JSON that clients read.
 */
#include "service/wire_records.h"

#include "clock.h"

namespace obelin::server {

// The kdf text is parsed so that it nests as JSON; malformed text makes parse throw.
nlohmann::json accountJson(const AccountRecord& a) {
  return {{"accountId", a.id},
          {"email", a.email},
          {"kdf", nlohmann::json::parse(a.kdf)},
          {"secretKeyVersion", a.secretKeyVersion},
          {"encKeyset", a.encKeyset},
          {"publicKey", a.publicKey}};
}

// deletedAt is null for a live item, so the key is present in either case.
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
