/*
 * Stores vaults, their members, rotated keys waiting for members, and invitations. Shared column
 * lists and positional row readers keep the queries and the records in step. Key rotation spans
 * several calls: a new key can be left as a pending row for a member, pendingKeysFor hands over
 * the ones newer than a given version, and setMemberKey saves the member's own copy and clears
 * what it replaces. Nothing here opens a transaction, so the callers' write block makes such
 * sequences atomic.
 */
#include "store/sqlite/sqlite_vault_store.h"

namespace obelin::server {
namespace {

// Prefixed with v. so the list can sit beside the member columns in one join. Queries that use it
// must alias vaults as v, and vaultFromRow relies on the order.
constexpr std::string_view kVaultColumns =
    "v.id, v.owner_id, v.enc_name, v.key_version, v.needs_rotation, v.travel_safe";
// Needs vault_members aliased as m; memberFromRow relies on the order.
constexpr std::string_view kMemberColumns =
    "m.vault_id, m.account_id, m.role, m.enc_vault_key, m.member_key_version";
// Has no alias prefix, so it suits only queries on invites alone. inviteFromRow reads it by
// position.
constexpr std::string_view kInviteColumns =
    "id, vault_id, inviter_id, recipient_id, role, sealed_key, sealed_name, proof, created_at";

// The at argument is the index of the record's first column, which lets a joined row hold more
// than one record. The two flags are stored as integers, and any non-zero value reads as true.
VaultRecord vaultFromRow(const Row& r, int at = 0) {
  return VaultRecord{r.text(at),        r.text(at + 1),         r.text(at + 2),
                     r.integer(at + 3), r.integer(at + 4) != 0, r.integer(at + 5) != 0};
}

Membership memberFromRow(const Row& r, int at = 0) {
  return Membership{r.text(at), r.text(at + 1), r.text(at + 2), r.text(at + 3), r.integer(at + 4)};
}

InviteRecord inviteFromRow(const Row& r) {
  return InviteRecord{r.text(0), r.text(1), r.text(2), r.text(3),   r.text(4),
                      r.text(5), r.text(6), r.text(7), r.integer(8)};
}

// Joins the pieces of a query. Pass only fixed text from this code; values belong in the ?
// placeholders.
std::string sql(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (auto p : parts) out += p;
  return out;
}

}  // namespace

std::optional<VaultRecord> SqliteVaultStore::vault(const std::string& id) {
  static const auto q = sql({"SELECT ", kVaultColumns, " FROM vaults v WHERE v.id = ?"});
  // The lambda is needed because vaultFromRow has a default argument, which is lost when a
  // function is passed as a pointer.
  return db_.one(
      q, [](Row r) { return vaultFromRow(r); }, id);
}

// created_at comes from the clock, not the record, and VaultRecord doesn't return it; visibleTo
// sorts by it.
void SqliteVaultStore::insertVault(const VaultRecord& v) {
  db_.exec(
      "INSERT INTO vaults (id, owner_id, enc_name, key_version, needs_rotation, travel_safe, "
      "created_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
      v.id, v.ownerId, v.encName, v.keyVersion, v.needsRotation, v.travelSafe, clock_.nowMs());
}

void SqliteVaultStore::setName(const std::string& id, const std::string& encName) {
  db_.exec("UPDATE vaults SET enc_name = ? WHERE id = ?", encName, id);
}

void SqliteVaultStore::setNeedsRotation(const std::string& id, bool value) {
  db_.exec("UPDATE vaults SET needs_rotation = ? WHERE id = ?", value, id);
}

void SqliteVaultStore::setTravelSafe(const std::string& id, bool value) {
  db_.exec("UPDATE vaults SET travel_safe = ? WHERE id = ?", value, id);
}

// Changes only the vault's own version. Members keep their member_key_version until setMemberKey
// runs for each, so the two can differ for a while.
void SqliteVaultStore::setKeyVersion(const std::string& id, std::int64_t version) {
  db_.exec("UPDATE vaults SET key_version = ? WHERE id = ?", version, id);
}

void SqliteVaultStore::removeVault(const std::string& id) {
  db_.exec("DELETE FROM vaults WHERE id = ?", id);
}

// Goes by owner_id, not by membership, and in no set order.
std::vector<std::string> SqliteVaultStore::ownedBy(const std::string& accountId) {
  std::vector<std::string> out;
  db_.each(
      "SELECT id FROM vaults WHERE owner_id = ?", [&](Row r) { out.push_back(r.text(0)); },
      accountId);
  return out;
}

std::optional<Membership> SqliteVaultStore::membership(const std::string& vaultId,
                                                       const std::string& accountId) {
  static const auto q = sql({"SELECT ", kMemberColumns,
                             " FROM vault_members m WHERE m.vault_id = ? AND m.account_id = ?"});
  return db_.one(
      q, [](Row r) { return memberFromRow(r); }, vaultId, accountId);
}

// joined_at is taken from the clock and decides the order in members.
void SqliteVaultStore::insertMember(const Membership& m) {
  db_.exec(
      "INSERT INTO vault_members (vault_id, account_id, role, enc_vault_key, member_key_version, "
      "joined_at) VALUES (?, ?, ?, ?, ?, ?)",
      m.vaultId, m.accountId, m.role, m.encVaultKey, m.memberKeyVersion, clock_.nowMs());
}

void SqliteVaultStore::setMemberKey(const std::string& vaultId, const std::string& accountId,
                                    const std::string& encVaultKey, std::int64_t version) {
  // Key and version change in one statement, so the stored version always describes the stored
  // key.
  db_.exec(
      "UPDATE vault_members SET enc_vault_key = ?, member_key_version = ? "
      "WHERE vault_id = ? AND account_id = ?",
      encVaultKey, version, vaultId, accountId);
  // Drops the pending keys this one makes obsolete. Saving version 5 removes pending versions 4
  // and 5 but keeps 6, which the member has still to take up.
  db_.exec("DELETE FROM pending_keys WHERE vault_id = ? AND account_id = ? AND key_version <= ?",
           vaultId, accountId, version);
}

void SqliteVaultStore::setRole(const std::string& vaultId, const std::string& accountId,
                               const std::string& role) {
  db_.exec("UPDATE vault_members SET role = ? WHERE vault_id = ? AND account_id = ?", role, vaultId,
           accountId);
}

// Clears what ties the account to the vault in three tables: the membership, the keys waiting for
// it, and its feed entries.
void SqliteVaultStore::removeMember(const std::string& vaultId, const std::string& accountId) {
  db_.exec("DELETE FROM vault_members WHERE vault_id = ? AND account_id = ?", vaultId, accountId);
  db_.exec("DELETE FROM pending_keys WHERE vault_id = ? AND account_id = ?", vaultId, accountId);
  // Feed rows carry an item id but no vault here, so the vault's items are looked up to find them.
  // The items must still exist at this point, or their feed entries would not match. Other
  // accounts' entries are left alone.
  db_.exec(
      "DELETE FROM feed WHERE account_id = ? AND item_id IN (SELECT id FROM items WHERE vault_id = "
      "?)",
      accountId, vaultId);
}

std::vector<MemberInfo> SqliteVaultStore::members(const std::string& vaultId) {
  std::vector<MemberInfo> out;
  // The last column compares owner and member in SQL and yields 1 for the owner's row, else 0. The
  // inner join drops a member without an account row. Sorting by account_id after joined_at keeps
  // the order stable for members who joined in the same millisecond.
  db_.each(
      "SELECT m.account_id, a.email, m.role, a.public_key, v.owner_id = m.account_id "
      "FROM vault_members m JOIN accounts a ON a.id = m.account_id JOIN vaults v ON v.id = "
      "m.vault_id WHERE m.vault_id = ? ORDER BY m.joined_at, m.account_id",
      [&](Row r) {
        out.push_back(MemberInfo{r.text(0), r.text(1), r.text(2), r.text(3), r.integer(4) != 0});
      },
      vaultId);
  return out;
}

std::int64_t SqliteVaultStore::memberCount(const std::string& vaultId) {
  return db_.count("SELECT COUNT(*) FROM vault_members WHERE vault_id = ?", vaultId);
}

std::vector<std::pair<VaultRecord, Membership>> SqliteVaultStore::visibleTo(
    const std::string& accountId) {
  // With travel_enabled at 0 each vault the account belongs to passes; otherwise only those with
  // travel_safe at 1 do. v.id breaks ties between vaults created at the same time.
  static const auto q =
      sql({"SELECT ", kVaultColumns, ", ", kMemberColumns,
           " FROM vault_members m JOIN vaults v ON v.id = m.vault_id "
           "JOIN accounts a ON a.id = m.account_id WHERE m.account_id = ? "
           "AND (a.travel_enabled = 0 OR v.travel_safe = 1) ORDER BY v.created_at, v.id"});
  std::vector<std::pair<VaultRecord, Membership>> out;
  // The vault columns fill indexes 0 to 5, so the membership starts at 6. Adding a column to
  // kVaultColumns means raising this offset.
  db_.each(
      q, [&](Row r) { out.emplace_back(vaultFromRow(r), memberFromRow(r, 6)); }, accountId);
  return out;
}

// Lists the vaults that travel mode hides, without checking whether the account has it switched
// on. For an account with it on, these are the vaults visibleTo leaves out.
std::vector<std::string> SqliteVaultStore::hiddenByTravel(const std::string& accountId) {
  std::vector<std::string> out;
  db_.each(
      "SELECT v.id FROM vault_members m JOIN vaults v ON v.id = m.vault_id "
      "WHERE m.account_id = ? AND v.travel_safe = 0",
      [&](Row r) { out.push_back(r.text(0)); }, accountId);
  return out;
}

// The reverse view: the members of one vault whose accounts have travel mode on, whatever the
// vault's own travel_safe flag says.
std::vector<std::string> SqliteVaultStore::travellingMembers(const std::string& vaultId) {
  std::vector<std::string> out;
  db_.each(
      "SELECT m.account_id FROM vault_members m JOIN accounts a ON a.id = m.account_id "
      "WHERE m.vault_id = ? AND a.travel_enabled = 1",
      [&](Row r) { out.push_back(r.text(0)); }, vaultId);
  return out;
}

// OR REPLACE lets a later key take the place of a row it conflicts with instead of failing.
void SqliteVaultStore::insertPendingKey(const std::string& vaultId, const PendingKey& k) {
  db_.exec(
      "INSERT OR REPLACE INTO pending_keys (vault_id, account_id, key_version, from_id, "
      "sealed_key, proof) VALUES (?, ?, ?, ?, ?, ?)",
      vaultId, k.accountId, k.keyVersion, k.fromId, k.sealedKey, k.proof);
}

std::vector<std::pair<PendingKey, std::string>> SqliteVaultStore::pendingKeysFor(
    const std::string& vaultId, const std::string& accountId, std::int64_t above) {
  std::vector<std::pair<PendingKey, std::string>> out;
  // Strictly above: with above at 3, versions 4 and 5 come back, in that order, and 3 does not.
  // The LEFT JOIN keeps a key whose sender has no account row any more, and COALESCE then supplies
  // text in place of the null public key. That public key is the sender's, not the recipient's.
  db_.each(
      "SELECT p.account_id, p.key_version, p.from_id, p.sealed_key, p.proof, "
      "COALESCE(a.public_key, '') FROM pending_keys p LEFT JOIN accounts a ON a.id = p.from_id "
      "WHERE p.vault_id = ? AND p.account_id = ? AND p.key_version > ? ORDER BY p.key_version",
      [&](Row r) {
        out.emplace_back(PendingKey{r.text(0), r.integer(1), r.text(2), r.text(3), r.text(4)},
                         r.text(5));
      },
      vaultId, accountId, above);
  return out;
}

// A row that conflicts on a unique column is deleted and written anew, so the whole invite is
// replaced, created_at included.
void SqliteVaultStore::putInvite(const InviteRecord& i) {
  db_.exec(
      "INSERT OR REPLACE INTO invites (id, vault_id, inviter_id, recipient_id, role, sealed_key, "
      "sealed_name, proof, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
      i.id, i.vaultId, i.inviterId, i.recipientId, i.role, i.sealedKey, i.sealedName, i.proof,
      i.createdAt);
}

std::optional<InviteRecord> SqliteVaultStore::invite(const std::string& id) {
  static const auto q = sql({"SELECT ", kInviteColumns, " FROM invites WHERE id = ?"});
  return db_.one(q, inviteFromRow, id);
}

std::vector<InviteRecord> SqliteVaultStore::invitesForVault(const std::string& vaultId) {
  // Oldest invite first; invitesForRecipient uses the same order.
  static const auto q =
      sql({"SELECT ", kInviteColumns, " FROM invites WHERE vault_id = ? ORDER BY created_at"});
  std::vector<InviteRecord> out;
  db_.each(
      q, [&](Row r) { out.push_back(inviteFromRow(r)); }, vaultId);
  return out;
}

std::vector<InviteRecord> SqliteVaultStore::invitesForRecipient(const std::string& accountId) {
  static const auto q =
      sql({"SELECT ", kInviteColumns, " FROM invites WHERE recipient_id = ? ORDER BY created_at"});
  std::vector<InviteRecord> out;
  db_.each(
      q, [&](Row r) { out.push_back(inviteFromRow(r)); }, accountId);
  return out;
}

// Does nothing when the id is unknown, and doesn't report it.
void SqliteVaultStore::removeInvite(const std::string& id) {
  db_.exec("DELETE FROM invites WHERE id = ?", id);
}

}  // namespace obelin::server
