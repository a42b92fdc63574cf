#pragma once

#include <sqlite3.h>

#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <unordered_map>

#include "crypto/encoding.h"

namespace obelin::server {

class Clock;

// Thrown only inside the store and turned into an error value at the transaction boundary.
struct DbError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Row {
 public:
  explicit Row(sqlite3_stmt* stmt) : stmt_(stmt) {}
  std::string text(int col) const;
  std::optional<std::string> optText(int col) const;
  std::int64_t integer(int col) const;
  std::optional<std::int64_t> optInteger(int col) const;
  Bytes blob(int col) const;
  bool isNull(int col) const;

 private:
  sqlite3_stmt* stmt_;
};

// One connection shared by all request threads. SQLite serialises writers anyway, and one
// lock with cached statements is faster here than a pool of connections.
class Db {
 public:
  static std::expected<std::unique_ptr<Db>, std::string> open(const std::string& path,
                                                              const Clock& clock);
  ~Db();
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  // Runs body in one transaction (IMMEDIATE when it writes). A write keeps its changes only
  // when body returns true; a storage failure rolls back and comes back as its description.
  std::expected<void, std::string> transaction(bool writes, const std::function<bool()>& body);

  template <class... Args>
  void exec(std::string_view sql, const Args&... args) {
    auto* stmt = bindAll(sql, args...);
    while (stepRow(stmt)) {
    }
  }

  template <class F, class... Args>
  void each(std::string_view sql, F&& onRow, const Args&... args) {
    auto* stmt = bindAll(sql, args...);
    while (stepRow(stmt)) onRow(Row(stmt));
  }

  template <class F, class... Args>
  auto one(std::string_view sql, F&& map, const Args&... args)
      -> std::optional<std::invoke_result_t<F, Row>> {
    auto* stmt = bindAll(sql, args...);
    if (!stepRow(stmt)) return std::nullopt;
    auto value = map(Row(stmt));
    sqlite3_reset(stmt);
    return value;
  }

  template <class... Args>
  std::int64_t count(std::string_view sql, const Args&... args) {
    return one(
               sql, [](Row r) { return r.integer(0); }, args...)
        .value_or(0);
  }

  std::int64_t changes() const { return sqlite3_changes64(db_); }
  std::int64_t lastInsertId() const { return sqlite3_last_insert_rowid(db_); }

 private:
  explicit Db(sqlite3* db) : db_(db) {}
  void startCheckpointer(const std::string& path);
  sqlite3_stmt* prepare(std::string_view sql);
  bool stepRow(sqlite3_stmt* stmt);
  void rollbackQuietly();

  void bindOne(sqlite3_stmt* s, int i, std::nullptr_t);
  void bindOne(sqlite3_stmt* s, int i, std::int64_t v);
  void bindOne(sqlite3_stmt* s, int i, int v) { bindOne(s, i, std::int64_t{v}); }
  void bindOne(sqlite3_stmt* s, int i, bool v) { bindOne(s, i, std::int64_t{v ? 1 : 0}); }
  void bindOne(sqlite3_stmt* s, int i, std::string_view v);
  void bindOne(sqlite3_stmt* s, int i, const std::string& v) { bindOne(s, i, std::string_view(v)); }
  void bindOne(sqlite3_stmt* s, int i, const char* v) { bindOne(s, i, std::string_view(v)); }
  void bindOne(sqlite3_stmt* s, int i, const Bytes& v);
  template <class T>
  void bindOne(sqlite3_stmt* s, int i, const std::optional<T>& v) {
    if (v) {
      bindOne(s, i, *v);
    } else {
      bindOne(s, i, nullptr);
    }
  }

  template <class... Args>
  sqlite3_stmt* bindAll(std::string_view sql, const Args&... args) {
    auto* stmt = prepare(sql);
    int index = 1;
    (bindOne(stmt, index++, args), ...);
    return stmt;
  }

  sqlite3* db_;
  std::mutex mutex_;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
  // Checkpoints (and their fsync) run on their own connection, never inside a request.
  std::mutex checkpointMutex_;
  std::condition_variable checkpointWake_;
  bool stopping_ = false;
  std::thread checkpointer_;
};

}  // namespace obelin::server
