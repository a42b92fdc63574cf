/*
 * Decides whether an account may see or change a vault, and builds the JSON row that describes the
 * vault to one member. requireEditor and requireManager build on requireMember, so a vault that is
 * missing, foreign or hidden answers 404 before any role is looked at. They hand back copies of
 * the records, which callers may edit without touching the store.
 */
#include "service/vault_access.h"

#include "store/account_store.h"

namespace obelin::server {

Result<VaultAccess> requireMember(Store& store, const std::string& vaultId,
                                  const std::string& accountId) {
  auto& vaults = store.vaults();
  auto m = vaults.membership(vaultId, accountId);
  // The vault is loaded only once membership is found; the test below then covers both lookups.
  auto v = m ? vaults.vault(vaultId) : std::nullopt;
  if (!m || !v || hiddenByTravel(store, *v, accountId)) return fail(404, "Vault not found");
  return VaultAccess{*v, *m};
}

bool hiddenByTravel(Store& store, const VaultRecord& v, const std::string& accountId) {
  if (v.travelSafe) return false;
  const auto a = store.accounts().byId(accountId);
  return a && a->travelEnabled;
}

// Refuses only "viewer", so any other role string passes, whereas requireManager accepts just
// "manager".
Result<VaultAccess> requireEditor(Store& store, const std::string& vaultId,
                                  const std::string& accountId) {
  auto access = requireMember(store, vaultId, accountId);
  if (access && access->second.role == "viewer") {
    return fail(403, "You can view this vault but not change it");
  }
  return access;
}

Result<VaultAccess> requireManager(Store& store, const std::string& vaultId,
                                   const std::string& accountId) {
  auto access = requireMember(store, vaultId, accountId);
  if (access && access->second.role != "manager") {
    return fail(403, "Only a manager of this vault can do that");
  }
  return access;
}

Result<void> checkKeyVersion(const VaultRecord& v, std::optional<std::int64_t> sentVersion) {
  // A missing version counts as 1: it passes while the vault is at key version 1 and gets 409 once
  // a rotation has made it 2.
  if (sentVersion.value_or(1) != v.keyVersion) {
    return fail(409, "vault key rotated", {{"keyVersion", v.keyVersion}});
  }
  return {};
}

nlohmann::json vaultRow(Store& store, const VaultRecord& v, const Membership& m) {
  auto& vaults = store.vaults();
  auto pending = nlohmann::json::array();
  for (const auto& [k, fromKey] : vaults.pendingKeysFor(v.id, m.accountId, m.memberKeyVersion)) {
    pending.push_back({{"keyVersion", k.keyVersion},
                       {"fromId", k.fromId},
                       {"fromPublicKey", fromKey},
                       {"sealedKey", k.sealedKey},
                       {"proof", k.proof}});
  }
  // The row mixes vault fields with this member's own key and role. An open invitation alone makes
  // "shared" true, even with one member.
  return {{"id", v.id},
          {"encName", v.encName},
          {"encVaultKey", m.encVaultKey},
          {"role", m.role},
          {"owned", v.ownerId == m.accountId},
          {"shared", vaults.memberCount(v.id) > 1 || !vaults.invitesForVault(v.id).empty()},
          {"travelSafe", v.travelSafe},
          {"keyVersion", v.keyVersion},
          {"memberKeyVersion", m.memberKeyVersion},
          {"needsRotation", v.needsRotation},
          {"pendingKeys", pending}};
}

}  // namespace obelin::server
