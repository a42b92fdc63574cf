/*
 * Runs the SQLite connection under the stores: it opens and configures the file, brings the schema
 * up to date, then starts a thread that checkpoints the write-ahead log. The query helpers take no
 * lock themselves, so they belong inside transaction(), which holds the one mutex while its body
 * runs. Statements are cached by SQL text, and a failed prepare or step throws DbError, which
 * transaction() turns into a rollback and an error value.
 */
#include "store/sqlite/database.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "clock.h"
#include "store/sqlite/migration_list.h"

namespace obelin::server {
namespace {

// Goes through the list in order and skips names already recorded, so a restart runs just the new
// entries. The SQL is wrapped in BEGIN and COMMIT here, so a migration can't hold transaction
// statements of its own.
std::expected<void, std::string> migrate(sqlite3* db, const Clock& clock) {
  char* err = nullptr;
  auto run = [&](const std::string& sql) -> std::expected<void, std::string> {
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
      // Copied first, because the buffer is gone after the free.
      std::string message = err ? err : "unknown error";
      sqlite3_free(err);
      return std::unexpected(message);
    }
    return {};
  };
  if (auto r = run("CREATE TABLE IF NOT EXISTS schema_migrations (name TEXT PRIMARY KEY, "
                   "applied_at INTEGER NOT NULL)");
      !r) {
    return r;
  }
  for (const auto& m : migrationList()) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT 1 FROM schema_migrations WHERE name = ?", -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, m.name.data(), static_cast<int>(m.name.size()), SQLITE_TRANSIENT);
    const bool applied = sqlite3_step(stmt) == SQLITE_ROW;
    sqlite3_finalize(stmt);
    if (applied) continue;
    // Each migration and its record commit together, so a crash never half-applies one.
    const std::string sql = "BEGIN IMMEDIATE;\n" + std::string(m.sql) +
                            "\nINSERT INTO schema_migrations VALUES ('" + std::string(m.name) +
                            "', " + std::to_string(clock.nowMs()) + ");\nCOMMIT;";
    if (auto r = run(sql); !r) {
      // sqlite3_exec stops at the first failing statement, which can leave the BEGIN open.
      sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
      return std::unexpected("migration " + std::string(m.name) + " failed: " + r.error());
    }
  }
  return {};
}

}  // namespace

// Fetches the pointer before the length: the text call may convert the value, and the byte count
// then fits the converted text. NULL reads as an empty string; optText keeps the two apart.
std::string Row::text(int col) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
  return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)))
           : std::string();
}

std::optional<std::string> Row::optText(int col) const {
  // Asked before reading, since SQLite leaves the column type undefined after a conversion.
  if (isNull(col)) return std::nullopt;
  return text(col);
}

std::int64_t Row::integer(int col) const {
  return sqlite3_column_int64(stmt_, col);
}

std::optional<std::int64_t> Row::optInteger(int col) const {
  if (isNull(col)) return std::nullopt;
  return integer(col);
}

Bytes Row::blob(int col) const {
  const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, col));
  const auto n = static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col));
  return p ? Bytes(p, p + n) : Bytes();
}

bool Row::isNull(int col) const {
  return sqlite3_column_type(stmt_, col) == SQLITE_NULL;
}

std::expected<std::unique_ptr<Db>, std::string> Db::open(const std::string& path,
                                                         const Clock& clock) {
  sqlite3* raw = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
  if (sqlite3_open_v2(path.c_str(), &raw, flags, nullptr) != SQLITE_OK) {
    // A failed open usually still yields a handle, which holds the message and has to be closed.
    std::string message = raw ? sqlite3_errmsg(raw) : "out of memory";
    sqlite3_close(raw);
    return std::unexpected("couldn't open the database " + path + ": " + message);
  }
  std::unique_ptr<Db> db(new Db(raw));
  // WAL with NORMAL sync: a killed process loses no committed transaction.
  for (const char* pragma : {"PRAGMA journal_mode = WAL", "PRAGMA synchronous = NORMAL",
                             "PRAGMA foreign_keys = ON", "PRAGMA busy_timeout = 5000",
                             "PRAGMA secure_delete = ON", "PRAGMA wal_autocheckpoint = 0"}) {
    if (sqlite3_exec(raw, pragma, nullptr, nullptr, nullptr) != SQLITE_OK) {
      return std::unexpected(std::string("couldn't configure the database: ") +
                             sqlite3_errmsg(raw));
    }
  }
  if (auto r = migrate(raw, clock); !r) return std::unexpected(r.error());
  db->startCheckpointer(path);
  return db;
}

void Db::startCheckpointer(const std::string& path) {
  checkpointer_ = std::thread([this, path] {
    sqlite3* conn = nullptr;
    if (sqlite3_open_v2(path.c_str(), &conn, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      sqlite3_close(conn);
      return;
    }
    sqlite3_busy_timeout(conn, 1000);
    std::unique_lock lock(checkpointMutex_);
    while (!stopping_) {
      checkpointWake_.wait_for(lock, std::chrono::milliseconds(500));
      // Released during the checkpoint so the destructor can set stopping_ without waiting for
      // disk work.
      lock.unlock();
      // Passive mode doesn't wait for readers or writers; frames it can't copy yet are left for a
      // later round.
      sqlite3_wal_checkpoint_v2(conn, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      lock.lock();
    }
    sqlite3_close(conn);
  });
}

// The thread uses this object's members, so it is joined first. Statements are finalized before
// the close, because sqlite3_close refuses a connection that still has some.
Db::~Db() {
  {
    std::lock_guard lock(checkpointMutex_);
    stopping_ = true;
  }
  checkpointWake_.notify_all();
  if (checkpointer_.joinable()) checkpointer_.join();
  for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
  sqlite3_close(db_);
}

// Returns the cached statement rewound and with its bindings cleared. Running the same SQL text
// from inside an each() callback would therefore rewind the outer loop's cursor.
sqlite3_stmt* Db::prepare(std::string_view sql) {
  auto it = statements_.find(std::string(sql));
  if (it != statements_.end()) {
    sqlite3_reset(it->second);
    sqlite3_clear_bindings(it->second);
    return it->second;
  }
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                         &stmt, nullptr) != SQLITE_OK) {
    throw DbError(std::string("prepare: ") + sqlite3_errmsg(db_));
  }
  statements_.emplace(std::string(sql), stmt);
  return stmt;
}

bool Db::stepRow(sqlite3_stmt* stmt) {
  const int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) return true;
  // Resetting at the end or on error lets go of the read lock a cached statement would otherwise
  // keep.
  sqlite3_reset(stmt);
  if (rc == SQLITE_DONE) return false;
  throw DbError(sqlite3_errmsg(db_));
}

void Db::rollbackQuietly() {
  // Some errors make SQLite roll back by itself, and a failed BEGIN opens nothing; autocommit is
  // on in both cases and there is nothing to undo.
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

// The mutex isn't recursive, so body must not call transaction() again.
std::expected<void, std::string> Db::transaction(bool writes, const std::function<bool()>& body) {
  std::lock_guard lock(mutex_);
  try {
    // IMMEDIATE takes the write lock up front, so contention shows here and not halfway through
    // body.
    exec(writes ? "BEGIN IMMEDIATE" : "BEGIN");
    const bool keep = body();
    exec(keep || !writes ? "COMMIT" : "ROLLBACK");
    return {};
  } catch (const DbError& e) {
    rollbackQuietly();
    return std::unexpected(std::string(e.what()));
  } catch (...) {
    // Any other failure must not leave the shared connection inside a transaction.
    rollbackQuietly();
    throw;
  }
}

void Db::bindOne(sqlite3_stmt* s, int i, std::nullptr_t) {
  sqlite3_bind_null(s, i);
}
void Db::bindOne(sqlite3_stmt* s, int i, std::int64_t v) {
  sqlite3_bind_int64(s, i, v);
}
void Db::bindOne(sqlite3_stmt* s, int i, std::string_view v) {
  // SQLite takes its own copy, because a cached statement keeps its bindings after the argument is
  // gone.
  sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}
void Db::bindOne(sqlite3_stmt* s, int i, const Bytes& v) {
  sqlite3_bind_blob64(s, i, v.data(), v.size(), SQLITE_TRANSIENT);
}

}  // namespace obelin::server
