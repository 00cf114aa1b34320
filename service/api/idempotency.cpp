/*
 * Backs answerOnce: a request with an idempotency-key header is fingerprinted as a hex SHA-256 of
 * its method, path, query and body, then looked up by scope and key in idempotent_answers. A live
 * row with the same fingerprint is replayed and one with another fingerprint refused; otherwise
 * the answer runs, and a 2xx without cookies is stored in a transaction that also purges expired
 * rows. createIdempotencyTables has to run before the first call, since answerOnce reads and
 * writes that table.
 */
#include "api/idempotency.hpp"

#include "core/clock.hpp"
#include "core/crypto.hpp"

namespace tsr::api {

namespace {

constexpr size_t kMaxKeyLength = 255;

// Only visible ASCII from 0x21 to 0x7e is accepted, so spaces and control characters are refused.
bool validKey(const std::string& key) {
  if (key.empty() || key.size() > kMaxKeyLength) return false;
  for (unsigned char c : key)
    if (c < 0x21 || c > 0x7e) return false;
  return true;
}

// What makes two requests the same request: method, path, query and body.
std::string fingerprintOf(const http::Request& req) {
  std::string text = req.method + '\n' + req.path + '\n';
  // Each query pair is written as k=v followed by &, so a=1, b=2 gives "a=1&b=2&".
  for (auto& [k, v] : req.query) text += k + '=' + v + '&';
  text += '\n';
  text += req.body;
  return crypto::hex(crypto::sha256(text));
}

bool setsCookie(const http::Response& res) {
  for (auto& [name, value] : res.headers)
    if (name == "Set-Cookie") return true;
  return false;
}

}  // namespace

void createIdempotencyTables(store::Db& db) {
  // The primary key (scope, key) allows one row per key per scope; the createdAt index serves the
  // purge.
  db.exec(
      "CREATE TABLE IF NOT EXISTS idempotent_answers ("
      " scope TEXT NOT NULL, key TEXT NOT NULL, fingerprint TEXT NOT NULL,"
      " status INTEGER NOT NULL, contentType TEXT, body BLOB NOT NULL, createdAt INTEGER NOT NULL,"
      " PRIMARY KEY (scope, key)) WITHOUT ROWID;"
      "CREATE INDEX IF NOT EXISTS idempotent_answers_created ON idempotent_answers (createdAt);");
}

http::Response answerOnce(store::Db& db, const http::Request& req, const std::string& scope,
                          const std::function<http::Response()>& answer) {
  auto key = req.header("idempotency-key");
  if (!key) return answer();
  if (!validKey(*key))
    return http::Response::error(400, "Idempotency-Key must be 1 to 255 visible characters", "INVALID_IDEMPOTENCY_KEY");
  std::string fingerprint = fingerprintOf(req);
  int64_t now = nowMs();
  auto& find = db.prepare(
      "SELECT fingerprint, status, contentType, body FROM idempotent_answers"
      " WHERE scope = ? AND key = ? AND createdAt > ?");
  // Rows past the lifetime are ignored here even when the purge has not yet removed them.
  find.bindAll(scope, *key, now - kIdempotencyKeyLifetimeMs);
  if (find.step()) {
    if (find.getText(0) != fingerprint) {
      // The statement is reset on every path before returning, so the next lookup can bind it
      // again.
      find.reset();
      return http::Response::error(422, "This Idempotency-Key was already used for a different request",
                                   "IDEMPOTENCY_KEY_REUSED");
    }
    http::Response res;
    res.status = static_cast<int>(find.getInt(1));
    if (auto type = find.getOptText(2)) res.setHeader("Content-Type", *type);
    res.body = find.getText(3);
    res.setHeader("Idempotent-Replayed", "true");
    find.reset();
    return res;
  }
  find.reset();

  http::Response res = answer();
  // A cookie belongs to the session that was answered; such requests (signing
  // in and out, switching workspace) are not replayed.
  if (res.status < 200 || res.status >= 300 || setsCookie(res)) return res;
  std::optional<std::string> contentType;
  for (auto& [name, value] : res.headers)
    if (name == "Content-Type") contentType = value;
  store::Db::Tx tx(db);
  // Expired rows are purged on each store, inside the same transaction as the insert.
  db.prepare("DELETE FROM idempotent_answers WHERE createdAt <= ?").bindAll(now - kIdempotencyKeyLifetimeMs).run();
  // REPLACE overwrites an expired row for the same scope and key that the lookup skipped but the
  // purge had not removed.
  db.prepare(
        "INSERT OR REPLACE INTO idempotent_answers (scope, key, fingerprint, status, contentType, body, createdAt)"
        " VALUES (?, ?, ?, ?, ?, ?, ?)")
      .bindAll(scope, *key, fingerprint, int64_t{res.status},
               contentType ? store::SqlValue(*contentType) : store::SqlValue(nullptr), res.body, now)
      .run();
  tx.commit();
  return res;
}

}  // namespace tsr::api
