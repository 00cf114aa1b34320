/*
 * Keeps the per-workspace block list and guards phone-number ownership in the database.
 * createTables runs first: it creates the suppressions table, adds and backfills its matchKey
 * column, and tries to create the single-owner index on channel_phone_numbers. blockKey yields the
 * normal form that addSuppression and checkRecipient both match on. addSuppression stores that
 * normal form as the identifier. listSuppressions, removeSuppression and numberOwned are plain
 * queries. They reset cached prepared statements so the next call can reuse them.
 */
#include "channels/store.hpp"

#include <iostream>

#include "channels/addresses.hpp"
#include "core/clock.hpp"
#include "core/ids.hpp"
#include "core/json_util.hpp"
#include "core/limits.hpp"

namespace json = boost::json;

namespace tsr::channels {

namespace {

// Entries are matched by the normal form of their address, kept beside the
// identifier as it was stored. Entries written before there was one get it
// here; one that has no normal form matches its own spelling only.
void addMatchKeys(store::Db& db) {
  bool has = false;
  {
    // Column 1 of table_info is the column name.
    store::Stmt columns(db.handle(), "PRAGMA table_info(suppressions)");
    while (columns.step()) has = has || columns.getText(1) == "matchKey";
  }
  if (!has) db.exec("ALTER TABLE suppressions ADD COLUMN matchKey TEXT");
  db.exec("CREATE INDEX IF NOT EXISTS suppressions_match ON suppressions (workspaceId, channelType, matchKey)");
  std::vector<std::pair<std::string, std::string>> keys;
  {
    // Rows are read fully and the statement closed before any update runs in the transaction
    // below.
    store::Stmt rows(db.handle(), "SELECT id, channelType, identifier FROM suppressions WHERE matchKey IS NULL");
    while (rows.step()) {
      std::string key;
      try {
        // Older entries were refused unless international, so no country is needed to read them.
        key = blockKey(rows.getText(1), rows.getText(2), "US");
      } catch (const ApiError&) {
        // Entries that no longer normalize fall back to trimmed lower case, matching only that
        // spelling.
        key = lowercase(trim(rows.getText(2)));
      }
      keys.emplace_back(rows.getText(0), key);
    }
  }
  if (keys.empty()) return;
  store::Db::Tx tx(db);
  for (auto& [id, key] : keys) db.prepare("UPDATE suppressions SET matchKey = ? WHERE id = ?").bindAll(key, id).run();
  tx.commit();
}

}  // namespace

void createTables(store::Db& db) {
  db.exec(R"SQL(
CREATE TABLE IF NOT EXISTS suppressions (
  id TEXT PRIMARY KEY, workspaceId TEXT NOT NULL, channelType TEXT NOT NULL, identifier TEXT NOT NULL,
  reason TEXT NOT NULL, suppressedAt TEXT NOT NULL, UNIQUE (workspaceId, channelType, identifier));
)SQL");
  addMatchKeys(db);
  // Purchases check ownership first, inside their transaction; this makes a
  // second owner impossible whatever path writes the row.
  try {
    // A partial unique index: deleted numbers and other statuses do not count, so a released
    // number can be bought again.
    db.exec(
        "CREATE UNIQUE INDEX IF NOT EXISTS \"channel_phone_numbers_one_owner\" ON \"channel_phone_numbers\" "
        "(\"phoneNumber\") WHERE \"deletedAt\" IS NULL AND \"status\" IN ('assigned', 'archiving')");
  } catch (const std::exception& e) {
    // Existing duplicate owners make the index fail; start-up goes on with only the check inside
    // purchases.
    std::cerr << "[channels] a phone number has two owners; purchases still check: " << e.what() << std::endl;
  }
}

bool numberOwned(store::Db& db, const std::string& phoneNumber) {
  auto& st = db.prepare(
      "SELECT 1 FROM \"channel_phone_numbers\" WHERE \"phoneNumber\" = ? AND \"deletedAt\" IS NULL AND \"status\" IN "
      "('assigned', 'archiving') LIMIT 1");
  st.bindAll(phoneNumber);
  bool owned = st.step();
  // Resetting lets the cached statement be run again by the next call.
  st.reset();
  return owned;
}

json::object Suppression::toJson() const {
  return {{"id", id},         {"object", "suppression"},     {"channelType", channelType}, {"identifier", identifier},
          {"reason", reason}, {"suppressedAt", suppressedAt}};
}

std::string checkChannelType(std::string_view channelType) {
  if (channelType != "email" && channelType != "phone") throw ApiError(400, "channelType must be email or phone");
  return std::string(channelType);
}

std::string blockKey(std::string_view channelType, std::string_view raw, std::string_view country) {
  if (channelType == "email") {
    auto email = normalizeEmail(raw);
    if (!email.ok()) throw ApiError(400, "The email address " + email.problem + ".");
    return lowercase(email.address);
  }
  auto phone = normalizePhone(raw, country);
  if (!phone.ok()) throw ApiError(400, "The phone number " + phone.problem + ".");
  return phone.address;
}

namespace {

Suppression readSuppression(store::Stmt& st) {
  return {st.getText(0), st.getText(1), st.getText(2), st.getText(3), st.getText(4), st.getText(5)};
}

}  // namespace

Suppression addSuppression(store::Db& db, const std::string& workspaceId, const std::string& channelType,
                           const std::string& identifier, const std::string& reason, std::string_view country) {
  checkChannelType(channelType);
  std::string key = blockKey(channelType, identifier, country);
  // The stored identifier is the normal form, not the text given.
  Suppression s{newId("sup"), workspaceId, channelType, key, reason, isoNow()};
  // An older entry may hold another spelling of the same address.
  auto& existing = db.prepare("SELECT 1 FROM suppressions WHERE workspaceId = ? AND channelType = ? AND matchKey = ?");
  existing.bindAll(workspaceId, channelType, key);
  bool blocked = existing.step();
  existing.reset();
  if (!blocked) {
    db.prepare(
          "INSERT OR IGNORE INTO suppressions (id, workspaceId, channelType, identifier, reason, suppressedAt, "
          "matchKey) VALUES (?, ?, ?, ?, ?, ?, ?)")
        .bindAll(s.id, s.workspaceId, s.channelType, s.identifier, s.reason, s.suppressedAt, key)
        .run();
    // INSERT OR IGNORE skips a row that breaks UNIQUE(workspaceId, channelType, identifier), and
    // changes() then reports 0.
    blocked = db.changes() != 1;
  }
  if (blocked) throw ApiError(409, s.identifier + " is already blocked", "ALREADY_BLOCKED");
  return s;
}

std::vector<Suppression> listSuppressions(store::Db& db, const std::string& workspaceId,
                                          const std::optional<std::string>& channelType, const std::string& search) {
  // instr() finds the text as it is: no character of it acts as a wildcard.
  auto& st = db.prepare(
      "SELECT id, workspaceId, channelType, identifier, reason, suppressedAt FROM suppressions WHERE workspaceId = ?1 "
      "AND (?2 IS NULL OR channelType = ?2) AND instr(lower(identifier), ?3) > 0 ORDER BY suppressedAt DESC, id DESC");
  // Reset before binding, because the cached statement may hold an earlier run.
  st.reset();
  st.bind(1, workspaceId);
  st.bind(2, channelType ? store::SqlValue(*channelType) : store::SqlValue(nullptr));
  st.bind(3, lowercase(search));
  std::vector<Suppression> out;
  while (st.step()) out.push_back(readSuppression(st));
  return out;
}

bool removeSuppression(store::Db& db, const std::string& workspaceId, const std::string& id) {
  db.prepare("DELETE FROM suppressions WHERE id = ? AND workspaceId = ?").bindAll(id, workspaceId).run();
  return db.changes() == 1;
}

Recipient checkRecipient(store::Db& db, const std::string& workspaceId, std::string_view channelType,
                         std::string_view address, std::string_view country) {
  // Any channelType other than "email" is read as a phone number.
  auto normal = channelType == "email" ? normalizeEmail(address) : normalizePhone(address, country);
  if (!normal.ok()) return {Recipient::Verdict::Unusable, "", normal.problem};
  // Email keys are lower-cased whole, but the returned address keeps the normal form's case.
  std::string key = channelType == "email" ? lowercase(normal.address) : normal.address;
  auto& st = db.prepare("SELECT 1 FROM suppressions WHERE workspaceId = ? AND channelType = ? AND matchKey = ?");
  st.bindAll(workspaceId, std::string(channelType), key);
  bool blocked = st.step();
  st.reset();
  return {blocked ? Recipient::Verdict::Blocked : Recipient::Verdict::Send, normal.address, ""};
}

}  // namespace tsr::channels
