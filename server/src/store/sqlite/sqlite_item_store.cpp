/*
 * Stores items and the feed that tells each account what changed. Writing an item and announcing
 * it are separate steps, so a change needs insert or update followed by announce, within one
 * transaction, before a pull can see it. Pulls walk the feed by sequence number from the caller's
 * cursor.
 */
#include "store/sqlite/sqlite_item_store.h"

namespace obelin::server {
namespace {

// Filled by position: deleted_at comes before updated_at, and the sequence number is last.
ItemRecord itemFromRow(const Row& r) {
  return ItemRecord{r.text(0),    r.text(1),       r.text(2),    r.text(3),
                    r.integer(4), r.optInteger(5), r.integer(6), r.integer(7)};
}

}  // namespace

std::optional<ItemRecord> SqliteItemStore::item(const std::string& id,
                                                const std::string& forAccount) {
  // The account test sits in the join, not in WHERE, so an item without a feed entry is still
  // found, with seq 0. Its placeholder comes first, hence forAccount before id.
  return db_.one(
      "SELECT i.id, i.vault_id, i.enc_overview, i.enc_details, i.version, i.deleted_at, "
      "i.updated_at, COALESCE(f.seq, 0) FROM items i LEFT JOIN feed f ON f.item_id = i.id AND "
      "f.account_id = ? WHERE i.id = ?",
      itemFromRow, forAccount, id);
}

void SqliteItemStore::insert(const ItemRecord& i) {
  db_.exec(
      "INSERT INTO items (id, vault_id, enc_overview, enc_details, version, deleted_at, "
      "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)",
      i.id, i.vaultId, i.encOverview, i.encDetails, i.version, i.deletedAt, i.updatedAt);
}

// Leaves the vault and the feed alone and stores the version it is given.
void SqliteItemStore::update(const ItemRecord& i) {
  db_.exec(
      "UPDATE items SET enc_overview = ?, enc_details = ?, version = ?, deleted_at = ?, "
      "updated_at = ? WHERE id = ?",
      i.encOverview, i.encDetails, i.version, i.deletedAt, i.updatedAt, i.id);
}

std::int64_t SqliteItemStore::announce(const std::string& itemId, const std::string& vaultId,
                                       const std::string& accountId) {
  // REPLACE drops a member's old entry and inserts a new one, with seq left for the table to
  // assign.
  db_.exec(
      "INSERT OR REPLACE INTO feed (account_id, item_id) "
      "SELECT account_id, ? FROM vault_members WHERE vault_id = ?",
      itemId, vaultId);
  // Gives 0 when the account isn't a member of the vault and has no entry.
  return db_.count("SELECT seq FROM feed WHERE account_id = ? AND item_id = ?", accountId, itemId);
}

// Inserts the least recently updated items first, with id settling ties.
void SqliteItemStore::refeedVault(const std::string& vaultId, const std::string& accountId) {
  db_.exec(
      "INSERT OR REPLACE INTO feed (account_id, item_id) "
      "SELECT ?, id FROM items WHERE vault_id = ? ORDER BY updated_at, id",
      accountId, vaultId);
}

// Asks for one row more than limit to learn whether others remain. With since 10, limit 2 and
// entries 11, 14 and 15, it returns 11 and 14, sets more, and the cursor becomes 14, so the next
// pull starts at 15.
FeedPage SqliteItemStore::page(const std::string& accountId, std::int64_t since,
                               std::int64_t limit) {
  FeedPage page;
  // An empty page hands the caller's cursor back unchanged.
  page.nextCursor = since;
  db_.each(
      "SELECT i.id, i.vault_id, i.enc_overview, i.enc_details, i.version, i.deleted_at, "
      "i.updated_at, f.seq FROM feed f JOIN items i ON i.id = f.item_id "
      "JOIN vault_members m ON m.vault_id = i.vault_id AND m.account_id = f.account_id "
      "JOIN vaults v ON v.id = i.vault_id JOIN accounts a ON a.id = f.account_id "
      "WHERE f.account_id = ? AND f.seq > ? AND (a.travel_enabled = 0 OR v.travel_safe = 1) "
      "ORDER BY f.seq LIMIT ?",
      [&](Row r) { page.items.push_back(itemFromRow(r)); }, accountId, since, limit + 1);
  if (static_cast<std::int64_t>(page.items.size()) > limit) {
    page.items.pop_back();
    page.more = true;
  }
  if (!page.items.empty()) page.nextCursor = page.items.back().seq;
  return page;
}

std::vector<std::pair<std::string, std::int64_t>> SqliteItemStore::liveVersions(
    const std::string& vaultId) {
  std::vector<std::pair<std::string, std::int64_t>> out;
  // Items marked deleted but not yet purged are included, since deleted_at isn't tested.
  db_.each(
      "SELECT id, version FROM items WHERE vault_id = ? AND enc_overview != '' ORDER BY id",
      [&](Row r) { out.emplace_back(r.text(0), r.integer(1)); }, vaultId);
  return out;
}

}  // namespace obelin::server
