/*
 * Declares the vault operations and the request bodies they take. Keys, names and item contents
 * pass through as strings that the client has already sealed; the service compares and stores them
 * but doesn't open them. The version numbers and expected values in the requests let it refuse
 * work based on old state.
 */
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "api_error.h"
#include "service/context.h"

namespace obelin::server {

// expectedVersion is the version the client read before re-sealing; rotate() refuses the whole
// request if the item has moved on.
struct RotatedItem {
  std::string id;
  std::int64_t expectedVersion = 0;
  std::string encOverview;
  std::string encDetails;
};

// The new vault key sealed for one other member. An entry for the caller is ignored, as their key
// comes in encVaultKey.
struct MemberKeyUpdate {
  std::string accountId;
  std::string sealedKey;
  std::string proof;
};

// An open invitation with no entry here is deleted by the rotation.
struct ReissuedInvite {
  std::string id;
  std::string sealedKey;
  std::string sealedName;
  std::string proof;
};

struct RotateRequest {
  std::int64_t fromKeyVersion = 0;
  // Empty means a plain rotation; when set, the member leaves in the same transaction that changes
  // the key.
  std::optional<std::string> removeAccountId;
  std::string encName;
  // The name record the client started from, which must equal the stored one; encName replaces it.
  std::string expectedEncName;
  std::string encVaultKey;
  std::vector<RotatedItem> items;
  std::vector<MemberKeyUpdate> members;
  std::vector<ReissuedInvite> invites;
};

struct InviteRequest {
  std::string recipientId;
  std::string email;
  std::string role;
  std::string sealedKey;
  std::string sealedName;
  std::string proof;
};

// Vaults, their members and invitations, key versions and rotation.
class VaultService {
 public:
  explicit VaultService(Context& ctx) : ctx_(ctx) {}

  Result<nlohmann::json> list(const Caller& c);
  Result<nlohmann::json> create(const Caller& c, const std::string& id, const std::string& encName,
                                const std::string& encVaultKey);
  Result<nlohmann::json> rename(const Caller& c, const std::string& id, const std::string& encName,
                                const std::optional<std::string>& expected);
  Result<nlohmann::json> remove(const Caller& c, const std::string& id);
  Result<nlohmann::json> storeKey(const Caller& c, const std::string& id, std::int64_t keyVersion,
                                  const std::string& encVaultKey);
  Result<nlohmann::json> setTravelSafe(const Caller& c, const std::string& id, bool safe);

  Result<nlohmann::json> rotationPlan(const Caller& c, const std::string& id);
  Result<nlohmann::json> rotate(const Caller& c, const std::string& id, const RotateRequest& r);

  Result<nlohmann::json> members(const Caller& c, const std::string& id);
  Result<nlohmann::json> setRole(const Caller& c, const std::string& id,
                                 const std::string& accountId, const std::string& role);
  Result<nlohmann::json> removeMember(const Caller& c, const std::string& id,
                                      const std::string& accountId);

  Result<nlohmann::json> invite(const Caller& c, const std::string& id, const InviteRequest& r);
  Result<nlohmann::json> invitations(const Caller& c);
  Result<nlohmann::json> accept(const Caller& c, const std::string& inviteId,
                                const std::string& encVaultKey);
  Result<nlohmann::json> deleteInvite(const Caller& c, const std::string& inviteId);
  Result<nlohmann::json> lookup(const Caller& c, const std::string& email);

 private:
  // Held by reference, so the context must outlive the service.
  Context& ctx_;
};

}  // namespace obelin::server
