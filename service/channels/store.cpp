#include "channels/store.hpp"

#include <iostream>

#include "core/clock.hpp"
#include "core/ids.hpp"
#include "core/json_util.hpp"
#include "core/limits.hpp"

namespace json = boost::json;

namespace tsr::channels {

void createTables(store::Db& db) {
  db.exec(R"SQL(
CREATE TABLE IF NOT EXISTS suppressions (
  id TEXT PRIMARY KEY, workspaceId TEXT NOT NULL, channelType TEXT NOT NULL, identifier TEXT NOT NULL,
  reason TEXT NOT NULL, suppressedAt TEXT NOT NULL, UNIQUE (workspaceId, channelType, identifier));
)SQL");
  // Purchases check ownership first, inside their transaction; this makes a
  // second owner impossible whatever path writes the row.
  try {
    db.exec(
        "CREATE UNIQUE INDEX IF NOT EXISTS \"channel_phone_numbers_one_owner\" ON \"channel_phone_numbers\" "
        "(\"phoneNumber\") WHERE \"deletedAt\" IS NULL AND \"status\" IN ('assigned', 'archiving')");
  } catch (const std::exception& e) {
    std::cerr << "[channels] a phone number has two owners; purchases still check: " << e.what() << std::endl;
  }
}

bool numberOwned(store::Db& db, const std::string& phoneNumber) {
  auto& st = db.prepare(
      "SELECT 1 FROM \"channel_phone_numbers\" WHERE \"phoneNumber\" = ? AND \"deletedAt\" IS NULL AND \"status\" IN "
      "('assigned', 'archiving') LIMIT 1");
  st.bindAll(phoneNumber);
  bool owned = st.step();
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

std::string normalizeIdentifier(std::string_view channelType, std::string_view raw) {
  std::string text = trim(raw);
  if (text.empty()) throw ApiError(400, "Enter an email address or phone number to block");
  if (channelType == "email") {
    limits::checkText(text, limits::kEmail, "The email address");
    if (!looksLikeEmail(text)) throw ApiError(400, "Enter a valid email address");
    return lowercase(text);
  }
  // Separators people type between digits carry no meaning.
  std::string number;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9')
      number += c;
    else if (c == '+' && i == 0)
      number += c;
    else if (c != ' ' && c != '-' && c != '.' && c != '(' && c != ')')
      throw ApiError(400, "Enter a phone number in international form, such as +14155550123");
  }
  if (number.size() < 9 || number.size() > 16 || number[0] != '+' || number[1] == '0')
    throw ApiError(400, "Enter a phone number in international form, such as +14155550123");
  return number;
}

namespace {

Suppression readSuppression(store::Stmt& st) {
  return {st.getText(0), st.getText(1), st.getText(2), st.getText(3), st.getText(4), st.getText(5)};
}

}  // namespace

Suppression addSuppression(store::Db& db, const std::string& workspaceId, const std::string& channelType,
                           const std::string& identifier, const std::string& reason) {
  Suppression s{newId("sup"), workspaceId, checkChannelType(channelType), normalizeIdentifier(channelType, identifier),
                reason,       isoNow()};
  db.prepare(
        "INSERT OR IGNORE INTO suppressions (id, workspaceId, channelType, identifier, reason, suppressedAt) VALUES "
        "(?, "
        "?, ?, ?, ?, ?)")
      .bindAll(s.id, s.workspaceId, s.channelType, s.identifier, s.reason, s.suppressedAt)
      .run();
  if (db.changes() != 1) throw ApiError(409, s.identifier + " is already blocked", "ALREADY_BLOCKED");
  return s;
}

std::vector<Suppression> listSuppressions(store::Db& db, const std::string& workspaceId,
                                          const std::optional<std::string>& channelType, const std::string& search) {
  // instr() finds the text as it is: no character of it acts as a wildcard.
  auto& st = db.prepare(
      "SELECT id, workspaceId, channelType, identifier, reason, suppressedAt FROM suppressions WHERE workspaceId = ?1 "
      "AND (?2 IS NULL OR channelType = ?2) AND instr(lower(identifier), ?3) > 0 ORDER BY suppressedAt DESC, id DESC");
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

bool isBlocked(store::Db& db, const std::string& workspaceId, std::string_view address) {
  std::string type = address.find('@') != std::string_view::npos ? "email" : "phone";
  std::string identifier;
  try {
    identifier = normalizeIdentifier(type, address);
  } catch (const ApiError&) {
    return false;
  }
  auto& st = db.prepare("SELECT 1 FROM suppressions WHERE workspaceId = ? AND channelType = ? AND identifier = ?");
  st.bindAll(workspaceId, type, identifier);
  bool blocked = st.step();
  st.reset();
  return blocked;
}

}  // namespace tsr::channels
