#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "api_error.h"
#include "service/context.h"
#include "store/store.h"

namespace obelin::server {

using VaultAccess = std::pair<VaultRecord, Membership>;

// While the account travels, a vault not safe for travel does not exist for it: no route
// that names it answers, and no list shows it.
bool hiddenByTravel(Store& store, const VaultRecord& v, const std::string& accountId);

// Unknown vaults, vaults of other accounts and vaults hidden by travel safety look the
// same: not found.
Result<VaultAccess> requireMember(Store& store, const std::string& vaultId,
                                  const std::string& accountId);
Result<VaultAccess> requireEditor(Store& store, const std::string& vaultId,
                                  const std::string& accountId);
Result<VaultAccess> requireManager(Store& store, const std::string& vaultId,
                                   const std::string& accountId);

// Refuses writes sealed under a key the vault no longer uses.
Result<void> checkKeyVersion(const VaultRecord& v, std::optional<std::int64_t> sentVersion);

nlohmann::json vaultRow(Store& store, const VaultRecord& v, const Membership& m);

}  // namespace obelin::server
