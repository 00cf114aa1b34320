/*
 * Wraps SQLite. Stmt owns one prepared statement and converts between SqlValue and SQLite's column
 * types. Db owns the connection and caches Stmt objects by their SQL text. Db::Tx brackets BEGIN
 * IMMEDIATE…COMMIT, rolls back from its destructor unless committed, and runs queued callbacks
 * only after COMMIT succeeds. SQLite failures surface as std::runtime_error carrying
 * sqlite3_errmsg, and one Db allows one open Tx at a time.
 */
#include "store/db.hpp"

#include <stdexcept>

namespace tsr::store {

// DONE and ROW count as success so the same check fits stepping results.
static void check(sqlite3* db, int rc, const char* what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

Stmt::Stmt(sqlite3* db, std::string_view sql) : db_(db) {
  check(db, sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &st_, nullptr), "prepare");
}
Stmt::~Stmt() { sqlite3_finalize(st_); }

Stmt& Stmt::reset() {
  sqlite3_reset(st_);
  sqlite3_clear_bindings(st_);
  return *this;
}

Stmt& Stmt::bind(int i, const SqlValue& v) {
  int rc = SQLITE_OK;
  if (std::holds_alternative<std::nullptr_t>(v))
    rc = sqlite3_bind_null(st_, i);
  else if (auto p = std::get_if<int64_t>(&v))
    rc = sqlite3_bind_int64(st_, i, *p);
  else if (auto d = std::get_if<double>(&v))
    rc = sqlite3_bind_double(st_, i, *d);
  else {
    auto& s = std::get<std::string>(v);
    // SQLITE_TRANSIENT makes SQLite copy the text, so the string may go away once bind returns.
    rc = sqlite3_bind_text(st_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
  }
  check(db_, rc, "bind");
  return *this;
}

bool Stmt::step() {
  int rc = sqlite3_step(st_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  std::string msg = sqlite3_errmsg(db_);
  // Resetting after a failed step leaves the cached statement usable for its next caller.
  sqlite3_reset(st_);
  throw std::runtime_error("sqlite: " + msg);
}

void Stmt::run() {
  while (step()) {}
}

int Stmt::columnCount() const { return sqlite3_column_count(st_); }
bool Stmt::isNull(int c) const { return sqlite3_column_type(st_, c) == SQLITE_NULL; }
int64_t Stmt::getInt(int c) const { return sqlite3_column_int64(st_, c); }
double Stmt::getDouble(int c) const { return sqlite3_column_double(st_, c); }
std::string Stmt::getText(int c) const {
  auto p = sqlite3_column_text(st_, c);
  int n = sqlite3_column_bytes(st_, c);
  // SQL NULL reads as an empty string; getOptText tells the two apart.
  return p ? std::string(reinterpret_cast<const char*>(p), n) : std::string();
}
std::optional<std::string> Stmt::getOptText(int c) const {
  if (isNull(c)) return std::nullopt;
  return getText(c);
}
SqlValue Stmt::get(int c) const {
  switch (sqlite3_column_type(st_, c)) {
    case SQLITE_NULL:
      return nullptr;
    case SQLITE_INTEGER:
      return getInt(c);
    case SQLITE_FLOAT:
      return getDouble(c);
    default:
      return getText(c);
  }
}

Db::Db(const std::string& path) {
  int rc =
      sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  if (rc != SQLITE_OK) {
    std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
    // A handle may exist even when opening fails, and it must still be closed.
    sqlite3_close(db_);
    throw std::runtime_error("cannot open database " + path + ": " + msg);
  }
  // Waits up to 5000 ms for a lock held by another connection before failing as busy.
  sqlite3_busy_timeout(db_, 5000);
  exec("PRAGMA journal_mode=WAL");
  exec("PRAGMA synchronous=NORMAL");
  exec("PRAGMA foreign_keys=OFF");
}

Db::~Db() {
  // Statements are finalized before closing, since sqlite3_close refuses a connection that still
  // has unfinalized statements.
  cache_.clear();
  sqlite3_close(db_);
}

void Db::exec(std::string_view sql) {
  char* err = nullptr;
  std::string s(sql);
  if (sqlite3_exec(db_, s.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "unknown error";
    sqlite3_free(err);
    throw std::runtime_error("sqlite: " + msg);
  }
}

Stmt& Db::prepare(const std::string& sql) {
  auto it = cache_.find(sql);
  // Callers asking for the same SQL share one Stmt, so a reference is only good until the same
  // text is prepared again.
  if (it != cache_.end()) return it->second->reset();
  auto st = std::make_unique<Stmt>(db_, sql);
  auto& ref = *st;
  cache_.emplace(sql, std::move(st));
  return ref;
}

int64_t Db::changes() const { return sqlite3_changes64(db_); }

Db::Tx::Tx(Db& db) : db_(db) {
  if (db_.inTx_) throw std::logic_error("nested transaction");
  // IMMEDIATE takes the write lock at BEGIN rather than at the first write.
  db_.exec("BEGIN IMMEDIATE");
  db_.inTx_ = true;
}

Db::Tx::~Tx() {
  if (!done_) {
    try {
      // A destructor must not throw, often while another exception unwinds, so rollback errors are
      // dropped.
      db_.exec("ROLLBACK");
    } catch (...) {}
    db_.inTx_ = false;
  }
}

void Db::Tx::commit() {
  // If COMMIT throws, done_ stays false, the destructor rolls back, and no callback runs.
  db_.exec("COMMIT");
  done_ = true;
  db_.inTx_ = false;
  // The callbacks are moved out first so each runs once; inTx_ is already cleared, so a callback
  // may open a new Tx.
  auto after = std::move(after_);
  for (auto& fn : after) fn();
}

// Example: ab"c becomes "ab""c".
std::string sqlQuote(std::string_view id) {
  std::string out = "\"";
  for (char c : id) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace tsr::store
