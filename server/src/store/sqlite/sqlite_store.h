/*
 * Ties the SQLite stores together behind the Store interface. One Db is opened, owned here and
 * lent to each store, so whatever they do inside a single read or write shares its transaction.
 * Construction goes through open, which turns a failure to open into an error value. Member order
 * matters, because the stores hold references to the Db and some to the clock.
 */
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "clock.h"
#include "store/sqlite/database.h"
#include "store/sqlite/sqlite_account_store.h"
#include "store/sqlite/sqlite_file_store.h"
#include "store/sqlite/sqlite_item_store.h"
#include "store/sqlite/sqlite_mfa_store.h"
#include "store/sqlite/sqlite_session_store.h"
#include "store/sqlite/sqlite_share_store.h"
#include "store/sqlite/sqlite_vault_store.h"
#include "store/store.h"

namespace obelin::server {

// The embedded store: one SQLite file in WAL mode, migrated on open.
class SqliteStore final : public Store {
 public:
  static std::expected<std::unique_ptr<Store>, std::string> open(
      const std::string& path, std::shared_ptr<const Clock> clock);

  // The accessors return references into this object, valid only while it lives.
  AccountStore& accounts() override { return accounts_; }
  SessionStore& sessions() override { return sessions_; }
  MfaStore& mfa() override { return mfa_; }
  VaultStore& vaults() override { return vaults_; }
  ItemStore& items() override { return items_; }
  FileStore& files() override { return files_; }
  ShareStore& shares() override { return shares_; }

 protected:
  // Reached through read and write in Store; Db does the work of beginning, committing and rolling
  // back.
  std::expected<void, std::string> transaction(bool writes,
                                               const std::function<bool()>& body) override {
    return db_->transaction(writes, body);
  }

 private:
  // Private, so a SqliteStore can't exist without an opened Db. Both pointers must be non-null,
  // since the initialisers dereference them.
  SqliteStore(std::unique_ptr<Db> db, std::shared_ptr<const Clock> clock)
      : clock_(std::move(clock)),
        db_(std::move(db)),
        accounts_(*db_, *clock_),
        sessions_(*db_),
        mfa_(*db_),
        vaults_(*db_, *clock_),
        items_(*db_),
        files_(*db_, *clock_),
        shares_(*db_) {}

  // Members are built in this order and destroyed in reverse. Clock and Db come first so that the
  // references in the stores below, and the clock handed to Db::open, stay valid to the end.
  std::shared_ptr<const Clock> clock_;
  std::unique_ptr<Db> db_;
  SqliteAccountStore accounts_;
  SqliteSessionStore sessions_;
  SqliteMfaStore mfa_;
  SqliteVaultStore vaults_;
  SqliteItemStore items_;
  SqliteFileStore files_;
  SqliteShareStore shares_;
};

inline std::expected<std::unique_ptr<Store>, std::string> SqliteStore::open(
    const std::string& path, std::shared_ptr<const Clock> clock) {
  // Uses the clock before it is moved below. Moving the shared_ptr leaves the Clock object where
  // it is, so a reference to it still holds.
  auto db = Db::open(path, *clock);
  if (!db) return std::unexpected(db.error());
  // Plain new because make_unique can't call the private constructor; the unique_ptr takes
  // ownership at once.
  return std::unique_ptr<Store>(new SqliteStore(std::move(*db), std::move(clock)));
}

}  // namespace obelin::server
