/*
 * Defines the records for vaults, memberships, waiting keys and invitations, and the interface a
 * backend implements to store them. Names and keys cross it as plain strings that are never
 * interpreted here. Versions link the records: a vault has a current key version, each membership
 * has the version of its own copy, and a pending key fills the gap between them. The changes are
 * split into small calls, so a rotation or a join takes several within one transaction.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace obelin::server {

struct VaultRecord {
  std::string id;
  std::string ownerId;
  std::string encName;
  // The vault's current version; a membership may lag behind it.
  std::int64_t keyVersion = 1;
  // Only a stored flag: setting it rotates nothing, and setKeyVersion doesn't clear it.
  bool needsRotation = false;
  bool travelSafe = false;
};

struct Membership {
  std::string vaultId;
  std::string accountId;
  std::string role;
  // This member's own copy of the vault key, so each member's row is updated separately when the
  // key changes.
  std::string encVaultKey;
  // Says which version encVaultKey holds. If it is 2 while the vault is at 3, pendingKeysFor with
  // above at 2 finds the missing key if one is waiting.
  std::int64_t memberKeyVersion = 1;
};

struct MemberInfo {
  std::string accountId;
  std::string email;
  std::string role;
  std::string publicKey;
  // Worked out by comparing the vault's owner with this account, not stored with the member and
  // independent of role.
  bool owner = false;
};

// A key left by fromId for accountId to collect. The vault isn't part of the record, so
// insertPendingKey takes it separately.
struct PendingKey {
  std::string accountId;
  // The default 0 is below the 1 that vaults and memberships start from, so a real version must be
  // set or pendingKeysFor won't return the key for any above of 0 or more.
  std::int64_t keyVersion = 0;
  std::string fromId;
  std::string sealedKey;
  std::string proof;
};

struct InviteRecord {
  std::string id;
  std::string vaultId;
  std::string inviterId;
  std::string recipientId;
  std::string role;
  std::string sealedKey;
  std::string sealedName;
  std::string proof;
  // Set by the caller, and used to sort invite lists; the store doesn't fill it in.
  std::int64_t createdAt = 0;
};

// Vaults with their members, the rotated keys waiting for members, and invitations.
class VaultStore {
 public:
  virtual ~VaultStore() = default;

  virtual std::optional<VaultRecord> vault(const std::string& id) = 0;
  virtual void insertVault(const VaultRecord& v) = 0;
  virtual void setName(const std::string& id, const std::string& encName) = 0;
  virtual void setNeedsRotation(const std::string& id, bool value) = 0;
  virtual void setTravelSafe(const std::string& id, bool value) = 0;
  virtual void setKeyVersion(const std::string& id, std::int64_t version) = 0;
  virtual void removeVault(const std::string& id) = 0;
  // Ownership only; vaults the account merely belongs to come from visibleTo.
  virtual std::vector<std::string> ownedBy(const std::string& accountId) = 0;

  virtual std::optional<Membership> membership(const std::string& vaultId,
                                               const std::string& accountId) = 0;
  virtual void insertMember(const Membership& m) = 0;
  // Expects the version that encVaultKey belongs to. Too high a number would discard pending keys
  // the member still needs.
  virtual void setMemberKey(const std::string& vaultId, const std::string& accountId,
                            const std::string& encVaultKey, std::int64_t version) = 0;
  virtual void setRole(const std::string& vaultId, const std::string& accountId,
                       const std::string& role) = 0;
  virtual void removeMember(const std::string& vaultId, const std::string& accountId) = 0;
  virtual std::vector<MemberInfo> members(const std::string& vaultId) = 0;
  virtual std::int64_t memberCount(const std::string& vaultId) = 0;
  // The vaults an account sees; with travel safety on, only those marked safe.
  virtual std::vector<std::pair<VaultRecord, Membership>> visibleTo(
      const std::string& accountId) = 0;
  // Together with visibleTo this covers the account's memberships when its travel mode is on.
  virtual std::vector<std::string> hiddenByTravel(const std::string& accountId) = 0;
  virtual std::vector<std::string> travellingMembers(const std::string& vaultId) = 0;

  virtual void insertPendingKey(const std::string& vaultId, const PendingKey& k) = 0;
  // Pass the member's current memberKeyVersion as above to get only newer keys, lowest version
  // first. The string in each pair is the sender's public key.
  virtual std::vector<std::pair<PendingKey, std::string>> pendingKeysFor(
      const std::string& vaultId, const std::string& accountId, std::int64_t above) = 0;

  virtual void putInvite(const InviteRecord& i) = 0;
  virtual std::optional<InviteRecord> invite(const std::string& id) = 0;
  virtual std::vector<InviteRecord> invitesForVault(const std::string& vaultId) = 0;
  virtual std::vector<InviteRecord> invitesForRecipient(const std::string& accountId) = 0;
  virtual void removeInvite(const std::string& id) = 0;
};

}  // namespace obelin::server
