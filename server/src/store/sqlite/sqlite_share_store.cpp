/*
 * Stores shares: a ciphertext reachable by the hash of a token, with an expiry and an optional cap
 * on views. Reads build their query from one column list and one row reader, which must agree.
 * Limits are stored and returned but not applied here, so byTokenHash finds a share whatever its
 * expiry or view count, and countView is a separate call.
 */
#include "store/sqlite/sqlite_share_store.h"

namespace obelin::server {
namespace {

// The order is a contract with fromRow, which reads by index. Add or move a column in both places.
constexpr std::string_view kColumns =
    "id, account_id, vault_id, item_id, ciphertext, expires_at, max_views, views, created_at";

// max_views is read with optInteger because it may be null, meaning the share has no cap on
// record; the other numbers are required.
ShareRecord fromRow(const Row& r) {
  return ShareRecord{r.text(0),    r.text(1),       r.text(2),    r.text(3),   r.text(4),
                     r.integer(5), r.optInteger(6), r.integer(7), r.integer(8)};
}

}  // namespace

bool SqliteShareStore::exists(const std::string& id) {
  return db_.count("SELECT COUNT(*) FROM shares WHERE id = ?", id) > 0;
}

// A new share starts at zero views, set in the SQL; s.views is not used.
void SqliteShareStore::insert(const ShareRecord& s, const std::string& tokenHash) {
  db_.exec(
      "INSERT INTO shares (id, account_id, vault_id, item_id, token_hash, ciphertext, expires_at, "
      "max_views, views, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?)",
      s.id, s.accountId, s.vaultId, s.itemId, tokenHash, s.ciphertext, s.expiresAt, s.maxViews,
      s.createdAt);
}

std::vector<ShareRecord> SqliteShareStore::forAccount(const std::string& accountId) {
  // Static, so the text is assembled on the first call and reused afterwards.
  static const auto q = "SELECT " + std::string(kColumns) +
                        " FROM shares WHERE account_id = ? ORDER BY created_at DESC";
  std::vector<ShareRecord> out;
  db_.each(
      q, [&](Row r) { out.push_back(fromRow(r)); }, accountId);
  return out;
}

bool SqliteShareStore::remove(const std::string& accountId, const std::string& id) {
  db_.exec("DELETE FROM shares WHERE account_id = ? AND id = ?", accountId, id);
  return db_.changes() > 0;
}

std::optional<ShareRecord> SqliteShareStore::byTokenHash(const std::string& tokenHash) {
  static const auto q = "SELECT " + std::string(kColumns) + " FROM shares WHERE token_hash = ?";
  return db_.one(q, fromRow, tokenHash);
}

// Adds one inside the UPDATE, so no earlier read of views can be written back over a newer count.
// It doesn't compare the result with max_views.
void SqliteShareStore::countView(const std::string& id) {
  db_.exec("UPDATE shares SET views = views + 1 WHERE id = ?", id);
}

}  // namespace obelin::server
