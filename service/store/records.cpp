/*
 * Generic create, update, soft delete and read for rows of any record kind that tables()
 * describes. Each of insert, update and remove takes a new syncVersion from the sequences table,
 * writes the row, reads it back, appends that row to change_log, and queues the change event to be
 * published once the caller's transaction commits. When recordActivities is set, afterWrite then
 * runs with the before and after rows. Reads are scoped to one workspace. record_details keeps one
 * JSON blob per id beside the tables, outside the change log.
 */
#include "store/records.hpp"

#include "store/activity_recorder.hpp"

#include "core/clock.hpp"
#include "core/ids.hpp"
#include "core/json_util.hpp"

namespace json = boost::json;

namespace tsr::store {

// An empty publish turns event publishing off (see appendLog), and recordActivities decides
// whether writes call afterWrite.
Records::Records(Db& db, Publisher publish, bool recordActivities)
    : db_(db), publish_(std::move(publish)), recordActivities_(recordActivities) {}

// Safe to run on every start: IF NOT EXISTS and INSERT OR IGNORE seed the syncVersion counter at 0
// only once and leave an existing count alone.
void Records::createTables(Db& db) {
  tables().create(db);
  db.exec(R"SQL(
CREATE TABLE IF NOT EXISTS sequences (name TEXT PRIMARY KEY, value INTEGER NOT NULL);
INSERT OR IGNORE INTO sequences (name, value) VALUES ('syncVersion', 0);
CREATE TABLE IF NOT EXISTS change_log (
  id INTEGER PRIMARY KEY AUTOINCREMENT, workspaceId TEXT NOT NULL, entity TEXT NOT NULL, rowId TEXT NOT NULL,
  operation TEXT NOT NULL, syncVersion INTEGER NOT NULL, data TEXT NOT NULL, createdAt TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS change_log_workspace_idx ON change_log(workspaceId, id);
CREATE TABLE IF NOT EXISTS record_details (
  id TEXT PRIMARY KEY, workspaceId TEXT NOT NULL, data TEXT NOT NULL);
)SQL");
}

// Kinds in the table get a fixed prefix. Any other kind gets its first character as written,
// followed by each uppercase letter lowercased. So appointmentTypeAdvisor becomes a + t + a =
// "ata", and an empty kind gives "r".
std::string Records::idPrefix(std::string_view entity) {
  static const std::pair<const char*, const char*> prefixes[] = {{"agent", "agt"},
                                                                 {"appointment", "apt"},
                                                                 {"appointmentType", "apty"},
                                                                 {"auditActivity", "act"},
                                                                 {"channelCallMessage", "call"},
                                                                 {"channelEmailMessage", "eml"},
                                                                 {"channelSmsMessage", "sms"},
                                                                 {"channelPhoneNumber", "pn"},
                                                                 {"channelEmailDomain", "dom"},
                                                                 {"contact", "ct"},
                                                                 {"conversation", "conv"},
                                                                 {"conversationMessage", "msg"},
                                                                 {"facetDefinition", "fd"},
                                                                 {"facetValue", "fv"},
                                                                 {"facetSuggestion", "fs"},
                                                                 {"inbox", "inb"},
                                                                 {"inboxMember", "inbm"},
                                                                 {"inboxReceiver", "inbr"},
                                                                 {"inboxStat", "inbs"},
                                                                 {"knowledgeEntry", "kb"},
                                                                 {"note", "note"},
                                                                 {"notification", "ntf"},
                                                                 {"opportunity", "opp"},
                                                                 {"opportunityPipeline", "pipe"},
                                                                 {"opportunityStage", "stg"},
                                                                 {"outbound", "ob"},
                                                                 {"task", "task"},
                                                                 {"taskReminder", "rem"},
                                                                 {"taskSuggestion", "tsug"},
                                                                 {"view", "view"},
                                                                 {"workspacePreference", "pref"},
                                                                 {"workspaceUser", "wu"}};
  for (auto& [e, p] : prefixes)
    if (entity == e) return p;
  // Initials of the camelCase words: appointmentTypeAdvisor → ata.
  std::string out(1, entity.empty() ? 'r' : entity[0]);
  for (char c : entity)
    if (c >= 'A' && c <= 'Z') out += static_cast<char>(c - 'A' + 'a');
  return out;
}

// Every public method resolves its kind here first, so an unknown kind becomes a 400 before any
// SQL is built from it.
const Table& Records::table(std::string_view entity) const {
  auto t = tables().byEntity(entity);
  if (!t) throw ApiError(400, "Unknown record kind: " + std::string(entity));
  return *t;
}

// Increments and reads the counter in one statement, so each call returns one more than the
// previous call across all workspaces and kinds. The reset lets the cached statement run again on
// the next call.
int64_t Records::nextSyncVersion() {
  auto& s = db_.prepare("UPDATE sequences SET value = value + 1 WHERE name = 'syncVersion' RETURNING value");
  if (!s.step()) throw std::runtime_error("syncVersion sequence missing");
  int64_t v = s.getInt(0);
  s.reset();
  return v;
}

// sqlite3_last_insert_rowid must be read straight after the INSERT on the same connection, or it
// would report some other row's id. The event is copied into the afterCommit callback, so
// subscribers only hear of changes that committed.
int64_t Records::appendLog(Db::Tx& tx, const Actor& actor, const Table& t, const std::string& rowId, const char* op,
                           int64_t version, std::string dataJson) {
  db_.prepare(
         "INSERT INTO change_log (workspaceId, entity, rowId, operation, syncVersion, data, createdAt) VALUES (?, ?, "
         "?, ?, ?, ?, ?)")
      .bindAll(actor.workspaceId, t.def->entity, rowId, std::string(op), version, dataJson, isoNow())
      .run();
  int64_t logId = sqlite3_last_insert_rowid(db_.handle());
  if (publish_) {
    ChangeEvent ev{logId, actor.workspaceId, t.def->entity, rowId, op, version, std::move(dataJson)};
    tx.afterCommit([this, ev = std::move(ev)] { publish_(ev); });
  }
  return logId;
}

// Columns the store sets itself. createdAt may be supplied on insert, to backdate a record, but
// never changed by update.
static bool reserved(std::string_view name, bool allowCreatedAt) {
  return name == "id" || name == "object" || name == "workspaceId" || name == "syncVersion" || name == "updatedAt" ||
         name == "deletedAt" || name == "createdByWorkspaceUserId" || name == "updatedByWorkspaceUserId" ||
         (!allowCreatedAt && name == "createdAt");
}

json::object Records::insert(Db::Tx& tx, const Actor& actor, std::string_view entity, const json::object& fields,
                             std::optional<std::string> id) {
  const Table& t = table(entity);
  std::string rowId = id ? *id : newId(idPrefix(entity));
  std::string now = isoNow();
  // values runs parallel to allColumns and starts as all nulls. given records which columns the
  // caller supplied, so defaults and the createdAt timestamp fill only the gaps.
  std::vector<SqlValue> values(t.allColumns.size(), nullptr);
  std::vector<bool> given(t.allColumns.size(), false);
  for (auto& kv : fields) {
    // A reserved key is refused before its column lookup, so a caller can never override id,
    // workspaceId or the audit columns.
    if (reserved(kv.key(), true)) throw ApiError(400, "Field " + std::string(kv.key()) + " cannot be set");
    bool found = false;
    for (size_t i = 0; i < t.allColumns.size(); ++i) {
      if (t.allColumns[i].name == kv.key()) {
        values[i] = jsonToColumn(t.allColumns[i], kv.value());
        given[i] = true;
        found = true;
        break;
      }
    }
    if (!found) throw ApiError(400, "Unknown field: " + std::string(kv.key()));
  }
  int64_t version = nextSyncVersion();
  // This second pass writes the system columns no matter what was supplied; for example,
  // workspaceId always comes from the actor.
  for (size_t i = 0; i < t.allColumns.size(); ++i) {
    const auto& c = t.allColumns[i];
    if (c.name == "id")
      values[i] = rowId;
    else if (c.name == "object")
      values[i] = t.def->entity;
    else if (c.name == "workspaceId")
      values[i] = actor.workspaceId;
    else if (c.name == "syncVersion")
      values[i] = version;
    else if (c.name == "createdAt" && !given[i])
      values[i] = now;
    else if (c.name == "updatedAt")
      values[i] = now;
    else if (c.name == "createdByWorkspaceUserId" || c.name == "updatedByWorkspaceUserId")
      values[i] = actor.workspaceUserId ? SqlValue(*actor.workspaceUserId) : SqlValue(nullptr);
    else if (!given[i]) {
      // An unsupplied column takes its default when it has one. A NOT NULL column with neither a
      // value nor a default is a 400, and a nullable one stays null.
      auto d = defaultValue(c);
      if (!d.is_null())
        values[i] = jsonToColumn(c, d);
      else if (c.notNull)
        throw ApiError(400, "Missing field: " + c.name);
    }
  }
  // For notes, the column at index 7 of allColumns must be non-null. This check runs before any
  // SQL executes.
  if (t.def->table == "notes" && std::holds_alternative<std::nullptr_t>(values[7]))
    throw ApiError(400, "A note needs an author");
  // Values are bound by position, so selectList must name the columns in allColumns order. readRow
  // depends on that same order.
  std::string sql = "INSERT INTO " + sqlQuote(t.def->table) + " (" + t.selectList + ") VALUES (";
  for (size_t i = 0; i < values.size(); ++i) sql += i ? ", ?" : "?";
  sql += ")";
  auto& st = db_.prepare(sql);
  for (size_t i = 0; i < values.size(); ++i) st.bind(static_cast<int>(i + 1), values[i]);
  try {
    st.run();
  } catch (const std::runtime_error& e) {
    // A UNIQUE failure, typically a caller-given id that already exists, becomes a 409. Any other
    // database error propagates unchanged.
    if (std::string(e.what()).find("UNIQUE") != std::string::npos) throw ApiError(409, "A record with this id exists");
    throw;
  }
  // The row is read back so the returned and logged data shows the stored values after defaults
  // and conversions.
  auto row = get(actor.workspaceId, entity, rowId);
  std::string data = json::serialize(*row);
  appendLog(tx, actor, t, rowId, "insert", version, data);
  if (recordActivities_) afterWrite(*this, tx, actor, t.def->entity, "insert", nullptr, *row);
  return *row;
}

json::object Records::update(Db::Tx& tx, const Actor& actor, std::string_view entity, const std::string& id,
                             const json::object& fields) {
  const Table& t = table(entity);
  auto existing = get(actor.workspaceId, entity, id);
  // A soft-deleted row counts as missing, so it can be neither edited nor revived through update.
  if (!existing || !existing->at("deletedAt").is_null()) throw ApiError(404, "Record not found");
  std::string sets;
  std::vector<SqlValue> values;
  for (auto& kv : fields) {
    if (reserved(kv.key(), false)) throw ApiError(400, "Field " + std::string(kv.key()) + " cannot be changed");
    auto c = t.column(kv.key());
    if (!c) throw ApiError(400, "Unknown field: " + std::string(kv.key()));
    values.push_back(jsonToColumn(*c, kv.value()));
    sets += sqlQuote(c->name) + " = ?, ";
  }
  int64_t version = nextSyncVersion();
  // These are always set, so even an empty fields object bumps syncVersion, writes a log entry and
  // runs afterWrite.
  sets += "\"syncVersion\" = ?, \"updatedAt\" = ?";
  values.push_back(version);
  values.push_back(isoNow());
  // updatedByWorkspaceUserId is written only for tables marked audit.
  if (t.def->audit) {
    sets += ", \"updatedByWorkspaceUserId\" = ?";
    values.push_back(actor.workspaceUserId ? SqlValue(*actor.workspaceUserId) : SqlValue(nullptr));
  }
  auto& st =
      db_.prepare("UPDATE " + sqlQuote(t.def->table) + " SET " + sets + " WHERE \"id\" = ? AND \"workspaceId\" = ?");
  int i = 1;
  for (auto& v : values) st.bind(i++, v);
  // id and workspaceId are bound last, in the order of the WHERE clause. That clause keeps an id
  // from another workspace from matching.
  st.bind(i++, id).bind(i++, actor.workspaceId);
  st.run();
  auto row = get(actor.workspaceId, entity, id);
  appendLog(tx, actor, t, id, "update", version, json::serialize(*row));
  // The pre-update row goes to afterWrite as the before state.
  if (recordActivities_) afterWrite(*this, tx, actor, t.def->entity, "update", &*existing, *row);
  return *row;
}

// This is a soft delete: the row stays in place with deletedAt set. The change log gets "null" as
// its data instead of the row.
json::object Records::remove(Db::Tx& tx, const Actor& actor, std::string_view entity, const std::string& id) {
  const Table& t = table(entity);
  auto existing = get(actor.workspaceId, entity, id);
  if (!existing || !existing->at("deletedAt").is_null()) throw ApiError(404, "Record not found");
  int64_t version = nextSyncVersion();
  std::string now = isoNow();
  std::string sql =
      "UPDATE " + sqlQuote(t.def->table) + " SET \"deletedAt\" = ?, \"updatedAt\" = ?, \"syncVersion\" = ?";
  if (t.def->audit) sql += ", \"updatedByWorkspaceUserId\" = ?";
  sql += " WHERE \"id\" = ? AND \"workspaceId\" = ?";
  auto& st = db_.prepare(sql);
  int i = 1;
  st.bind(i++, now).bind(i++, now).bind(i++, version);
  if (t.def->audit) st.bind(i++, actor.workspaceUserId ? SqlValue(*actor.workspaceUserId) : SqlValue(nullptr));
  st.bind(i++, id).bind(i++, actor.workspaceId);
  st.run();
  appendLog(tx, actor, t, id, "delete", version, "null");
  // The dereference is valid because a soft delete leaves the row in place, now carrying its
  // deletedAt.
  auto row = *get(actor.workspaceId, entity, id);
  if (recordActivities_) afterWrite(*this, tx, actor, t.def->entity, "delete", &*existing, row);
  return row;
}

// Column i of the result holds allColumns[i], because every SELECT here uses selectList.
static json::object readRow(const Table& t, Stmt& s) {
  json::object o;
  for (size_t i = 0; i < t.allColumns.size(); ++i)
    o[t.allColumns[i].name] = columnToJson(t.allColumns[i], s, static_cast<int>(i));
  return o;
}

// Returns soft-deleted rows as well; callers check deletedAt themselves.
std::optional<json::object> Records::get(const std::string& ws, std::string_view entity, const std::string& id) {
  const Table& t = table(entity);
  auto& s = db_.prepare("SELECT " + t.selectList + " FROM " + sqlQuote(t.def->table) +
                        " WHERE \"id\" = ? AND \"workspaceId\" = ?")
                .bindAll(id, ws);
  if (!s.step()) return std::nullopt;
  auto row = readRow(t, s);
  s.reset();
  return row;
}

// An empty column means no extra filter. Otherwise the column must exist on the table, so the
// quoted identifier comes from the table definition and only the value is bound. Deleted rows are
// left out, and ORDER BY rowid returns rows in insertion order.
std::vector<json::object> Records::list(const std::string& ws, std::string_view entity, const std::string& column,
                                        const SqlValue& value) {
  const Table& t = table(entity);
  std::string sql = "SELECT " + t.selectList + " FROM " + sqlQuote(t.def->table) +
                    " WHERE \"workspaceId\" = ? AND \"deletedAt\" IS NULL";
  if (!column.empty()) {
    if (!t.column(column)) throw ApiError(400, "Unknown field: " + column);
    sql += " AND " + sqlQuote(column) + " = ?";
  }
  sql += " ORDER BY rowid";
  auto& s = db_.prepare(sql);
  s.bind(1, ws);
  if (!column.empty()) s.bind(2, value);
  std::vector<json::object> out;
  while (s.step()) out.push_back(readRow(t, s));
  return out;
}

// Replaces the whole blob for this id. This does not touch syncVersion or change_log, so no change
// event is published.
void Records::setDetails(const std::string& ws, const std::string& id, const json::object& details) {
  db_.prepare("INSERT OR REPLACE INTO record_details (id, workspaceId, data) VALUES (?, ?, ?)")
      .bindAll(id, ws, json::serialize(details))
      .run();
}

// Found only when both id and workspace match. The stored text is parsed back into an object.
std::optional<json::object> Records::details(const std::string& ws, const std::string& id) {
  auto& s = db_.prepare("SELECT data FROM record_details WHERE id = ? AND workspaceId = ?").bindAll(id, ws);
  if (!s.step()) return std::nullopt;
  auto v = json::parse(s.getText(0));
  s.reset();
  return v.as_object();
}

}  // namespace tsr::store
