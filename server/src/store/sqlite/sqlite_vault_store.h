/*
 * Declares the SQLite implementation of VaultStore. Besides the shared connection it borrows a
 * clock, which stamps new vaults and memberships; those times then set the order of the listings.
 * Invites carry their own creation time instead. No method starts a transaction, so calls that
 * belong together must be made inside one write.
 */
#pragma once

#include "clock.h"
#include "store/sqlite/database.h"
#include "store/vault_store.h"

namespace obelin::server {

class SqliteVaultStore final : public VaultStore {
 public:
  // Keeps references to both arguments, so neither may be a temporary.
  SqliteVaultStore(Db& db, const Clock& clock) : db_(db), clock_(clock) {}

  std::optional<VaultRecord> vault(const std::string& id) override;
  void insertVault(const VaultRecord& v) override;
  void setName(const std::string& id, const std::string& encName) override;
  void setNeedsRotation(const std::string& id, bool value) override;
  void setTravelSafe(const std::string& id, bool value) override;
  void setKeyVersion(const std::string& id, std::int64_t version) override;
  void removeVault(const std::string& id) override;
  std::vector<std::string> ownedBy(const std::string& accountId) override;

  // An empty result means the account isn't a member of the vault.
  std::optional<Membership> membership(const std::string& vaultId,
                                       const std::string& accountId) override;
  void insertMember(const Membership& m) override;
  // Also deletes the member's pending keys up to and including version.
  void setMemberKey(const std::string& vaultId, const std::string& accountId,
                    const std::string& encVaultKey, std::int64_t version) override;
  void setRole(const std::string& vaultId, const std::string& accountId,
               const std::string& role) override;
  // Also deletes the account's pending keys and feed entries for this vault, but doesn't flag the
  // vault for rotation; that takes a call to setNeedsRotation.
  void removeMember(const std::string& vaultId, const std::string& accountId) override;
  std::vector<MemberInfo> members(const std::string& vaultId) override;
  std::int64_t memberCount(const std::string& vaultId) override;
  std::vector<std::pair<VaultRecord, Membership>> visibleTo(const std::string& accountId) override;
  // Answers the same whether or not the account's travel mode is on.
  std::vector<std::string> hiddenByTravel(const std::string& accountId) override;
  std::vector<std::string> travellingMembers(const std::string& vaultId) override;

  void insertPendingKey(const std::string& vaultId, const PendingKey& k) override;
  // Each key comes with its sender's public key.
  std::vector<std::pair<PendingKey, std::string>> pendingKeysFor(const std::string& vaultId,
                                                                 const std::string& accountId,
                                                                 std::int64_t above) override;

  // Acts as insert or replace, unlike insertVault and insertMember, which fail on a conflict.
  void putInvite(const InviteRecord& i) override;
  std::optional<InviteRecord> invite(const std::string& id) override;
  std::vector<InviteRecord> invitesForVault(const std::string& vaultId) override;
  std::vector<InviteRecord> invitesForRecipient(const std::string& accountId) override;
  void removeInvite(const std::string& id) override;

 private:
  Db& db_;
  // Owned by SqliteStore through a shared_ptr that is destroyed after this store.
  const Clock& clock_;
};

}  // namespace obelin::server
