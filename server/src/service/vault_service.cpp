/*
 * Carries out vault operations, with the store work of each method inside a single read or write
 * callback. Methods that act on an existing vault by its id first go through requireMember or
 * requireManager, then change the store and often mirror the change in their local record copies
 * to build the answer. Key rotation spans several calls: rotationPlan lists what must be
 * re-sealed, rotate checks that nothing moved and leaves pending keys for the other members, and
 * each of them later calls storeKey with their own copy.
 */
#include "service/vault_service.h"

#include <map>
#include <set>

#include "crypto/hashing.h"
#include "service/vault_access.h"
#include "store/account_store.h"
#include "store/item_store.h"

namespace obelin::server {
namespace {

// Leaves out the sealed key, sealed name and proof, which invitations() sends to the recipient.
// The email is passed in because the invitation holds only the recipient's id.
nlohmann::json inviteSummary(const InviteRecord& i, const std::string& email) {
  return {{"id", i.id},     {"recipientId", i.recipientId}, {"email", email},
          {"role", i.role}, {"inviterId", i.inviterId},     {"createdAt", isoTime(i.createdAt)}};
}

}  // namespace

Result<nlohmann::json> VaultService::list(const Caller& c) {
  return ctx_.store->read([&]() -> Result<nlohmann::json> {
    auto rows = nlohmann::json::array();
    // No travel check is made in this loop, so visibleTo alone decides which vaults appear.
    for (const auto& [v, m] : ctx_.store->vaults().visibleTo(c.accountId)) {
      rows.push_back(vaultRow(*ctx_.store, v, m));
    }
    return nlohmann::json{{"vaults", rows}};
  });
}

Result<nlohmann::json> VaultService::create(const Caller& c, const std::string& id,
                                            const std::string& encName,
                                            const std::string& encVaultKey) {
  // The lambda names its return type because its branches return different things, a JSON value or
  // a failure, and both must convert to one Result.
  return ctx_.store->write([&]() -> Result<nlohmann::json> {
    auto& store = ctx_.store->vaults();
    if (auto existing = store.vault(id)) {
      // A repeated create from a device that missed the answer gets the same vault back.
      auto m = store.membership(id, c.accountId);
      // A repeat must match in owner, name record and wrapped key. If the vault was renamed after
      // the first create, encName differs and the same request gets 409.
      if (existing->ownerId == c.accountId && m && existing->encName == encName &&
          m->encVaultKey == encVaultKey && !hiddenByTravel(*ctx_.store, *existing, c.accountId)) {
        return vaultRow(*ctx_.store, *existing, *m);
      }
      return fail(409, "A vault with that id already exists");
    }
    // A new vault and its first member both start at key version 1, which is also what
    // checkKeyVersion assumes when a client sends no version.
    const VaultRecord v{id, c.accountId, encName, 1, false, false};
    const Membership m{id, c.accountId, "manager", encVaultKey, 1};
    store.insertVault(v);
    store.insertMember(m);
    return vaultRow(*ctx_.store, v, m);
  });
}

Result<nlohmann::json> VaultService::rename(const Caller& c, const std::string& id,
                                            const std::string& encName,
                                            const std::optional<std::string>& expected) {
  return ctx_.store->write([&]() -> Result<nlohmann::json> {
    auto access = requireManager(*ctx_.store, id, c.accountId);
    if (!access) return std::unexpected(access.error());
    auto& [v, m] = *access;
    // Compare before write: a client that sends the name record it last saw can't overwrite a
    // newer one. Without an expected value the last writer wins.
    if (expected && *expected != v.encName) {
      return fail(409, "The vault's name record changed on another device",
                  {{"encName", v.encName}});
    }
    ctx_.store->vaults().setName(id, encName);
    // v is a copy taken before the write, so it is updated by hand; otherwise the returned row
    // would show the old name.
    v.encName = encName;
    return vaultRow(*ctx_.store, v, m);
  });
}

Result<nlohmann::json> VaultService::remove(const Caller& c, const std::string& id) {
  return ctx_.store->write([&]() -> Result<nlohmann::json> {
    auto access = requireManager(*ctx_.store, id, c.accountId);
    if (!access) return std::unexpected(access.error());
    // Other members leave; deleting takes everyone's copy, so it is the owner's alone.
    if (access->first.ownerId != c.accountId) {
      return fail(403, "Only the vault's owner can delete it");
    }
    ctx_.store->vaults().removeVault(id);
    return nlohmann::json{{"deleted", true}};
  });
}

// Replaces the caller's own wrapped vault key, typically after they have opened a pending key left
// by rotate(). Any member may do this, whatever their role, and it touches no one else's key.
Result<nlohmann::json> VaultService::storeKey(const Caller& c, const std::string& id,
                                              std::int64_t keyVersion,
                                              const std::string& encVaultKey) {
  return ctx_.store->write([&]() -> Result<nlohmann::json> {
    auto access = requireMember(*ctx_.store, id, c.accountId);
    if (!access) return std::unexpected(access.error());
    auto& [v, m] = *access;
    // The accepted range runs from the caller's stored version up to the vault's, both included.
    // With the vault at 5 and the member at 3, versions 3, 4 and 5 pass, 6 gets 400 and 2 gets
    // 409, so a slow device can't put back an older key.
    if (keyVersion > v.keyVersion) return fail(400, "keyVersion is newer than the vault's key");
    if (keyVersion < m.memberKeyVersion) {
      return fail(409, "A newer key version is already stored for you",
                  {{"memberKeyVersion", m.memberKeyVersion}});
    }
    ctx_.store->vaults().setMemberKey(id, c.accountId, encVaultKey, keyVersion);
    m.encVaultKey = encVaultKey;
    m.memberKeyVersion = keyVersion;
    return vaultRow(*ctx_.store, v, m);
  });
}

Result<nlohmann::json> VaultService::setTravelSafe(const Caller& c, const std::string& id,
                                                   bool safe) {
  return ctx_.store->write([&]() -> Result<nlohmann::json> {
    // A manager who is travelling gets 404 here for a vault not marked safe, so travel can't be
    // sidestepped by marking the vault from the travelling account.
    auto access = requireManager(*ctx_.store, id, c.accountId);
    if (!access) return std::unexpected(access.error());
    auto& [v, m] = *access;
    auto& store = ctx_.store->vaults();
    // Only the change from unsafe to safe feeds the items again; sending true for a vault that is
    // already safe skips this.
    if (safe && !v.travelSafe) {
      // Travelling members' devices dropped this vault; it comes back with all its items.
      auto& items = ctx_.store->items();
      for (const auto& member : store.travellingMembers(id)) items.refeedVault(id, member);
    }
    store.setTravelSafe(id, safe);
    v.travelSafe = safe;
    return vaultRow(*ctx_.store, v, m);
  });
}

// Gathers the state that rotate() later compares against: key version, members, open invitations
// and the version of each live item. The plan locks nothing, so anything that changes in between
// is caught by the checks in rotate().
Result<nlohmann::json> VaultService::rotationPlan(const Caller& c, const std::string& id) {
  return ctx_.store->read([&]() -> Result<nlohmann::json> {
    auto access = requireManager(*ctx_.store, id, c.accountId);
    if (!access) return std::unexpected(access.error());
    auto& store = ctx_.store->vaults();
    auto members = nlohmann::json::array();
    for (const auto& m : store.members(id)) {
      members.push_back({{"accountId", m.accountId}, {"publicKey", m.publicKey}});
    }
    auto& accounts = ctx_.store->accounts();
    auto invites = nlohmann::json::array();
    for (const auto& i : store.invitesForVault(id)) {
      auto r = accounts.byId(i.recipientId);
      // The public key is an empty string when the recipient's account no longer exists.
      invites.push_back({{"id", i.id},
                         {"recipientId", i.recipientId},
                         {"publicKey", r ? r->publicKey : ""},
                         {"role", i.role},
                         {"inviterId", i.inviterId}});
    }
    auto items = nlohmann::json::array();
    for (const auto& [itemId, version] : ctx_.store->items().liveVersions(id)) {
      items.push_back({{"id", itemId}, {"version", version}});
    }
    return nlohmann::json{{"keyVersion", access->first.keyVersion},
                          {"members", members},
                          {"invites", invites},
                          {"items", items}};
  });
}

Result<nlohmann::json> VaultService::rotate(const Caller& c, const std::string& id,
                                            const RotateRequest& r) {
  // All or nothing: one transaction re-seals every item, moves the key version and hands
  // the new key to each member.
  return ctx_.store->write([&]() -> Result<nlohmann::json> {
    auto access = requireManager(*ctx_.store, id, c.accountId);
    if (!access) return std::unexpected(access.error());
    // Refers to the copy inside access, so v.keyVersion keeps the old number even after the store
    // is updated below.
    const auto& v = access->first;
    if (r.fromKeyVersion != v.keyVersion) {
      return fail(409, "This vault's key changed on another device",
                  {{"keyVersion", v.keyVersion}});
    }
    // The key version alone would miss a changed name record, since rename() replaces encName
    // without moving the version. The rotation writes its own encName, so it must have started
    // from the current one.
    if (r.expectedEncName != v.encName) {
      return fail(409, "This vault's member list changed on another device",
                  {{"encName", v.encName}});
    }
    auto& store = ctx_.store->vaults();
    const auto members = store.members(id);
    // Removal is optional. The caller and the owner are refused, and so is someone who has already
    // gone, because the request was then built on an old member list.
    if (r.removeAccountId) {
      if (*r.removeAccountId == c.accountId) return fail(400, "Leave the vault instead");
      if (*r.removeAccountId == v.ownerId) return fail(400, "The vault's owner can't be removed");
      const bool known = std::any_of(members.begin(), members.end(), [&](const auto& m) {
        return m.accountId == *r.removeAccountId;
      });
      if (!known) return fail(404, "They're no longer in this vault");
    }
    auto& items = ctx_.store->items();
    const auto live = items.liveVersions(id);
    std::map<std::string, std::int64_t> expected(live.begin(), live.end());
    std::set<std::string> seen;
    // Each item must be live, at the version the client re-sealed, and listed once. With live
    // items a at 3 and b at 5, a request naming a at 2, or a at 3 twice, is refused, as it would
    // overwrite a newer edit or apply twice.
    for (const auto& item : r.items) {
      auto it = expected.find(item.id);
      if (it == expected.end() || it->second != item.expectedVersion ||
          !seen.insert(item.id).second) {
        return fail(409, "This vault changed while its key was being rotated");
      }
    }
    // The loop shows that the request names only live items; equal counts show that none is left
    // out. In the example above, a alone gives 1 against 2. A forgotten item would stay sealed
    // under the old key.
    if (seen.size() != expected.size()) {
      return fail(409, "This vault changed while its key was being rotated");
    }
    // Keyed by account, so a repeated entry replaces the earlier one. The pointers lead into
    // r.members, which outlives this callback.
    std::map<std::string, const MemberKeyUpdate*> updates;
    for (const auto& u : r.members) updates[u.accountId] = &u;
    for (const auto& [accountId, u] : updates) {
      const bool member = std::any_of(members.begin(), members.end(),
                                      [&](const auto& m) { return m.accountId == accountId; });
      if (!member) return fail(400, "A key update names someone who isn't in this vault");
    }
    // The caller brings their own wrapped key and a removed member gets none, so neither needs an
    // update. With members A, B and C, where A rotates and removes C, only B must be listed.
    for (const auto& m : members) {
      if (m.accountId == c.accountId || (r.removeAccountId && m.accountId == *r.removeAccountId)) {
        continue;
      }
      if (!updates.contains(m.accountId)) return fail(400, "Every member needs a key update");
    }
    // An invitation named here must still be open. The reverse is allowed: an open one the request
    // leaves out passes this check and is deleted further down.
    std::map<std::string, const ReissuedInvite*> reissued;
    for (const auto& i : r.invites) reissued[i.id] = &i;
    const auto openInvites = store.invitesForVault(id);
    for (const auto& [inviteId, i] : reissued) {
      const bool open = std::any_of(openInvites.begin(), openInvites.end(),
                                    [&](const auto& o) { return o.id == inviteId; });
      if (!open) return fail(409, "An invitation changed while the key was being rotated");
    }

    // All refusals lie above this point and the writes start below it, so a rejected rotation has
    // changed nothing.
    const auto next = v.keyVersion + 1;
    const auto now = ctx_.now();
    if (r.removeAccountId) store.removeMember(id, *r.removeAccountId);
    store.setKeyVersion(id, next);
    store.setName(id, r.encName);
    store.setNeedsRotation(id, false);
    // The caller's key takes effect at once. Other members keep their old key and
    // memberKeyVersion, and get the new one as a pending key until they call storeKey.
    store.setMemberKey(id, c.accountId, r.encVaultKey, next);
    for (const auto& [accountId, u] : updates) {
      if (accountId == c.accountId) continue;
      // An update for the member being removed passes the earlier checks, so it is dropped here;
      // otherwise they would be handed the new key.
      if (r.removeAccountId && accountId == *r.removeAccountId) continue;
      store.insertPendingKey(id, PendingKey{accountId, next, c.accountId, u->sealedKey, u->proof});
    }
    // Taken by value because the kept invitations are changed and written back. Id, role and
    // inviter stay as they were; only the sealed parts and proof are replaced. One that wasn't
    // re-issued holds the old key, so it goes.
    for (auto invite : openInvites) {
      auto it = reissued.find(invite.id);
      if (it == reissued.end()) {
        store.removeInvite(invite.id);
        continue;
      }
      invite.sealedKey = it->second->sealedKey;
      invite.sealedName = it->second->sealedName;
      invite.proof = it->second->proof;
      store.putInvite(invite);
    }
    auto seqs = nlohmann::json::array();
    for (const auto& item : r.items) {
      // The row is used without a check because its id was matched against the live items earlier
      // in this same transaction.
      auto row = items.item(item.id, c.accountId);
      row->encOverview = item.encOverview;
      row->encDetails = item.encDetails;
      // Re-sealing counts as an edit: an item at version 3 becomes 4, so a device still holding 3
      // no longer matches. The new version goes back to the client with the sequence number.
      row->version += 1;
      row->updatedAt = now;
      items.update(*row);
      seqs.push_back({{"id", item.id},
                      {"seq", items.announce(item.id, id, c.accountId)},
                      {"version", row->version}});
    }
    return nlohmann::json{{"keyVersion", next}, {"items", seqs}};
  });
}

// Any member may read this list, viewers included, and it also shows the open invitations with
// their recipients' emails.
Result<nlohmann::json> VaultService::members(const Caller& c, const std::string& id) {
  return ctx_.store->read([&]() -> Result<nlohmann::json> {
    auto access = requireMember(*ctx_.store, id, c.accountId);
    if (!access) return std::unexpected(access.error());
    auto& store = ctx_.store->vaults();
    auto members = nlohmann::json::array();
    for (const auto& m : store.members(id)) {
      members.push_back({{"accountId", m.accountId},
                         {"email", m.email},
                         {"role", m.role},
                         {"owner", m.owner},
                         {"publicKey", m.publicKey}});
    }
    auto& accounts = ctx_.store->accounts();
    auto invites = nlohmann::json::array();
    for (const auto& i : store.invitesForVault(id)) {
      auto r = accounts.byId(i.recipientId);
      // An invitation whose recipient account is gone is still listed, with an empty email.
      invites.push_back(inviteSummary(i, r ? r->email : ""));
    }
    return nlohmann::json{{"members", members}, {"invites", invites}};
  });
}

Result<nlohmann::json> VaultService::setRole(const Caller& c, const std::string& id,
                                             const std::string& accountId,
                                             const std::string& role) {
  return ctx_.store->write([&]() -> Result<nlohmann::json> {
    auto access = requireManager(*ctx_.store, id, c.accountId);
    if (!access) return std::unexpected(access.error());
    auto& store = ctx_.store->vaults();
    if (!store.membership(id, accountId)) return fail(404, "They're no longer in this vault");
    // The owner can be set to manager again but nothing lower; remove() needs the owner to pass
    // the manager check, so a demoted owner could not delete the vault.
    if (accountId == access->first.ownerId && role != "manager") {
      return fail(400, "The vault's owner stays a manager");
    }
    store.setRole(id, accountId, role);
    return nlohmann::json{{"accountId", accountId}, {"role", role}};
  });
}

Result<nlohmann::json> VaultService::removeMember(const Caller& c, const std::string& id,
                                                  const std::string& accountId) {
  return ctx_.store->write([&]() -> Result<nlohmann::json> {
    const bool leaving = accountId == c.accountId;
    // Leaving takes only membership, while removing someone else takes a manager.
    auto access = leaving ? requireMember(*ctx_.store, id, c.accountId)
                          : requireManager(*ctx_.store, id, c.accountId);
    if (!access) return std::unexpected(access.error());
    auto& store = ctx_.store->vaults();
    if (accountId == access->first.ownerId) {
      return fail(400, leaving ? "You own this vault; delete it instead of leaving"
                               : "The vault's owner can't be removed");
    }
    // When leaving, membership was already proven above; this catches a manager removing someone
    // who has just gone.
    if (!store.membership(id, accountId)) return fail(404, "They're no longer in this vault");
    store.removeMember(id, accountId);
    // They still know the key until a manager rotates it.
    store.setNeedsRotation(id, true);
    return nlohmann::json{{"removed", true}};
  });
}

Result<nlohmann::json> VaultService::invite(const Caller& c, const std::string& id,
                                            const InviteRequest& r) {
  return ctx_.store->write([&]() -> Result<nlohmann::json> {
    auto access = requireManager(*ctx_.store, id, c.accountId);
    if (!access) return std::unexpected(access.error());
    auto recipient = ctx_.store->accounts().byId(r.recipientId);
    // The id and the email must belong to the same account, so an invitation can't go to a
    // different person than the address the inviter entered. Both failures give the same answer.
    if (!recipient || recipient->email != r.email) {
      return fail(404, "No account with that email on this server");
    }
    if (r.recipientId == c.accountId) return fail(400, "That's your own account");
    auto& store = ctx_.store->vaults();
    if (store.membership(id, r.recipientId)) return fail(409, "They're already in this vault");
    // A new invitation replaces an open one to the same person in this vault, so they don't end up
    // with two that carry different roles or keys.
    for (const auto& open : store.invitesForVault(id)) {
      if (open.recipientId == r.recipientId) store.removeInvite(open.id);
    }
    const InviteRecord invite{newUuid(),   id,           c.accountId, r.recipientId, r.role,
                              r.sealedKey, r.sealedName, r.proof,     ctx_.now()};
    store.putInvite(invite);
    auto answer = inviteSummary(invite, recipient->email);
    // inviteSummary has no vault id, since members() already answers for a single vault.
    answer["vaultId"] = id;
    return answer;
  });
}

Result<nlohmann::json> VaultService::invitations(const Caller& c) {
  return ctx_.store->read([&]() -> Result<nlohmann::json> {
    auto& accounts = ctx_.store->accounts();
    auto list = nlohmann::json::array();
    for (const auto& i : ctx_.store->vaults().invitesForRecipient(c.accountId)) {
      auto inviter = accounts.byId(i.inviterId);
      auto v = ctx_.store->vaults().vault(i.vaultId);
      // Skipped without an error: an invitation whose inviter or vault is gone, or whose vault is
      // hidden while the caller travels, simply doesn't appear.
      if (!inviter || !v || hiddenByTravel(*ctx_.store, *v, c.accountId)) continue;
      list.push_back({{"id", i.id},
                      {"vaultId", i.vaultId},
                      {"role", i.role},
                      {"sealedKey", i.sealedKey},
                      {"sealedName", i.sealedName},
                      {"proof", i.proof},
                      {"createdAt", isoTime(i.createdAt)},
                      {"inviter",
                       {{"accountId", inviter->id},
                        {"email", inviter->email},
                        {"publicKey", inviter->publicKey}}}});
    }
    return nlohmann::json{{"invites", list}};
  });
}

Result<nlohmann::json> VaultService::accept(const Caller& c, const std::string& inviteId,
                                            const std::string& encVaultKey) {
  return ctx_.store->write([&]() -> Result<nlohmann::json> {
    auto& store = ctx_.store->vaults();
    auto invite = store.invite(inviteId);
    // Someone else's invitation gets the same 404 as an unknown one, so the answer doesn't reveal
    // that the id exists.
    if (!invite || invite->recipientId != c.accountId) {
      return fail(404, "That invitation is no longer available");
    }
    auto v = store.vault(invite->vaultId);
    if (!v || hiddenByTravel(*ctx_.store, *v, c.accountId)) {
      return fail(404, "That invitation is no longer available");
    }
    store.removeInvite(inviteId);
    // The invitation is used up either way. Someone who is already a member keeps their role and
    // stored key, and the key sent here is ignored.
    if (!store.membership(v->id, c.accountId)) {
      // The invitation always carries the vault's current key (rotations re-issue it).
      store.insertMember(Membership{v->id, c.accountId, invite->role, encVaultKey, v->keyVersion});
      ctx_.store->items().refeedVault(v->id, c.accountId);
    }
    // Read again from the store, so the row fits both the member just added and one who was there
    // before.
    return vaultRow(*ctx_.store, *v, *store.membership(v->id, c.accountId));
  });
}

Result<nlohmann::json> VaultService::deleteInvite(const Caller& c, const std::string& inviteId) {
  return ctx_.store->write([&]() -> Result<nlohmann::json> {
    auto& store = ctx_.store->vaults();
    auto invite = store.invite(inviteId);
    // An unknown invitation leaves v empty, so the test below covers it too and invite can be used
    // freely after it.
    auto v = invite ? store.vault(invite->vaultId) : std::nullopt;
    // A vault hidden by travel safety has no invitations either, whoever asks.
    if (!v || hiddenByTravel(*ctx_.store, *v, c.accountId)) {
      return fail(404, "That invitation is no longer available");
    }
    // The recipient may decline and the inviter may withdraw, even if the inviter is no longer a
    // manager. Anyone else must be a manager of the vault now.
    bool allowed = invite->recipientId == c.accountId || invite->inviterId == c.accountId;
    if (!allowed) {
      auto m = store.membership(invite->vaultId, c.accountId);
      allowed = m && m->role == "manager";
    }
    if (!allowed) return fail(404, "That invitation is no longer available");
    store.removeInvite(inviteId);
    return nlohmann::json{{"deleted", true}};
  });
}

Result<nlohmann::json> VaultService::lookup(const Caller& c, const std::string& email) {
  // Counted per calling account and checked before the store is read, so a refused lookup learns
  // nothing about the email.
  if (!ctx_.limiter.allow("lookup:" + c.accountId, 60, 60 * 1000, ctx_.now())) {
    return fail(429, "Too many lookups. Try again in a minute.");
  }
  return ctx_.store->read([&]() -> Result<nlohmann::json> {
    auto a = ctx_.store->accounts().byEmail(email);
    if (!a) return fail(404, "No account with that email on this server");
    return nlohmann::json{{"accountId", a->id}, {"email", a->email}, {"publicKey", a->publicKey}};
  });
}

}  // namespace obelin::server
