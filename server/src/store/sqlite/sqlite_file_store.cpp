/*
 * Keeps file records and their bytes in one table row, so both are inserted and deleted together.
 * The record and the bytes are read by separate queries, and usage is summed from the stored
 * sizes.
 */
#include "store/sqlite/sqlite_file_store.h"

namespace obelin::server {

std::optional<FileRecord> SqliteFileStore::file(const std::string& id) {
  // Leaves out the data column, so checking a record doesn't load the blob.
  return db_.one(
      "SELECT id, account_id, vault_id, item_id, sha256, size FROM files WHERE id = ?",
      [](Row r) {
        // Filled by position: the select list has to follow the field order of FileRecord.
        return FileRecord{r.text(0), r.text(1), r.text(2), r.text(3), r.text(4), r.integer(5)};
      },
      id);
}

std::optional<Bytes> SqliteFileStore::data(const std::string& id) {
  return db_.one(
      "SELECT data FROM files WHERE id = ?", [](Row r) { return r.blob(0); }, id);
}

void SqliteFileStore::insert(const FileRecord& f, const Bytes& data) {
  db_.exec(
      "INSERT INTO files (id, account_id, vault_id, item_id, sha256, size, data, created_at) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      f.id, f.accountId, f.vaultId, f.itemId, f.sha256, f.size, data, clock_.nowMs());
}

void SqliteFileStore::remove(const std::string& id) {
  db_.exec("DELETE FROM files WHERE id = ?", id);
}

void SqliteFileStore::removeForItem(const std::string& itemId) {
  db_.exec("DELETE FROM files WHERE item_id = ?", itemId);
}

// SUM over no rows is NULL, which COALESCE turns into 0; files of 300 and 700 give 1000.
std::int64_t SqliteFileStore::usedBy(const std::string& accountId) {
  return db_.count("SELECT COALESCE(SUM(size), 0) FROM files WHERE account_id = ?", accountId);
}

}  // namespace obelin::server
