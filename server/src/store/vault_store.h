#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "store/database.h"

namespace obelin::server {

struct VaultRecord {
  std::string id;
  std::string ownerId;
  std::string encName;
  std::int64_t keyVersion = 1;
  bool needsRotation = false;
  bool travelSafe = false;
};

struct Membership {
  std::string vaultId;
  std::string accountId;
  std::string role;
  std::string encVaultKey;
  std::int64_t memberKeyVersion = 1;
};

struct MemberInfo {
  std::string accountId;
  std::string email;
  std::string role;
  std::string publicKey;
  bool owner = false;
};

struct PendingKey {
  std::string accountId;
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
  std::int64_t createdAt = 0;
};

// Vaults with their members, the rotated keys waiting for members, and invitations.
class VaultStore {
 public:
  explicit VaultStore(Db& db) : db_(db) {}

  std::optional<VaultRecord> vault(const std::string& id);
  void insertVault(const VaultRecord& v);
  void setName(const std::string& id, const std::string& encName);
  void setNeedsRotation(const std::string& id, bool value);
  void setTravelSafe(const std::string& id, bool value);
  void setKeyVersion(const std::string& id, std::int64_t version);
  void removeVault(const std::string& id);
  std::vector<std::string> ownedBy(const std::string& accountId);

  std::optional<Membership> membership(const std::string& vaultId, const std::string& accountId);
  void insertMember(const Membership& m);
  void setMemberKey(const std::string& vaultId, const std::string& accountId,
                    const std::string& encVaultKey, std::int64_t version);
  void setRole(const std::string& vaultId, const std::string& accountId, const std::string& role);
  void removeMember(const std::string& vaultId, const std::string& accountId);
  std::vector<MemberInfo> members(const std::string& vaultId);
  std::int64_t memberCount(const std::string& vaultId);
  // The vaults an account sees; with travel safety on, only those marked safe.
  std::vector<std::pair<VaultRecord, Membership>> visibleTo(const std::string& accountId);
  std::vector<std::string> hiddenByTravel(const std::string& accountId);
  std::vector<std::string> travellingMembers(const std::string& vaultId);

  void insertPendingKey(const std::string& vaultId, const PendingKey& k);
  std::vector<std::pair<PendingKey, std::string>> pendingKeysFor(const std::string& vaultId,
                                                                 const std::string& accountId,
                                                                 std::int64_t above);

  void putInvite(const InviteRecord& i);
  std::optional<InviteRecord> invite(const std::string& id);
  std::vector<InviteRecord> invitesForVault(const std::string& vaultId);
  std::vector<InviteRecord> invitesForRecipient(const std::string& accountId);
  void removeInvite(const std::string& id);

 private:
  Db& db_;
};

}  // namespace obelin::server
