#pragma once

#include <nlohmann/json.hpp>

#include "store/account_store.h"
#include "store/item_store.h"

namespace obelin::server {

// Stored records as clients read them: the stores know nothing of the wire.
nlohmann::json accountJson(const AccountRecord& a);
nlohmann::json itemJson(const ItemRecord& item);

}  // namespace obelin::server
