/*
 * Builds an account's JSON, leaving out the SRP, recovery and second-factor fields and nesting the
 * parsed kdf text.
 */
#include "store/account_store.h"

namespace obelin::server {

nlohmann::json accountJson(const AccountRecord& a) {
  return {{"accountId", a.id},
          {"email", a.email},
          {"kdf", nlohmann::json::parse(a.kdf)},
          {"secretKeyVersion", a.secretKeyVersion},
          {"encKeyset", a.encKeyset},
          {"publicKey", a.publicKey}};
}

}  // namespace obelin::server
