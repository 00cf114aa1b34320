/*
 * Builds an in-memory description of each synced table and converts values between JSON and
 * SQLite. Tables builds every Table once, in the function-local static that tables() returns. It
 * joins the common, audit and own columns into allColumns and a quoted selectList in the same
 * order, so column i of a SELECT of selectList is read with allColumns[i]. create turns those
 * descriptions into tables and indexes. columnToJson reads a value out of a statement,
 * jsonToColumn checks and converts an incoming value, and defaultValue turns a mirror SQL default
 * into JSON.
 */
#include "store/tables.hpp"

#include <cmath>

#include "core/clock.hpp"
#include "core/json_util.hpp"
#include "core/limits.hpp"

namespace json = boost::json;

namespace tsr::store {

// Linear search over allColumns; nullptr when the table has no column of that name.
const ColumnDef* Table::column(std::string_view name) const {
  for (auto& c : allColumns)
    if (c.name == name) return &c;
  return nullptr;
}

// Only Integer and Boolean get INTEGER; Numeric, Json, TextArray and the date and instant types
// are all kept as TEXT, which the converters below rely on.
static const char* sqliteType(ColumnType t) {
  switch (t) {
    case ColumnType::Integer:
    case ColumnType::Boolean:
      return "INTEGER";
    default:
      return "TEXT";
  }
}

Tables::Tables() {
  for (auto& def : tableDefs()) {
    Table t;
    t.def = &def;
    t.allColumns = commonColumnDefs();
    if (def.audit)
      for (auto& c : auditColumnDefs(def.table)) t.allColumns.push_back(c);
    for (auto& c : def.columns) t.allColumns.push_back(c);
    // The select list follows allColumns exactly, so positional reads of a result row line up with
    // the column definitions.
    for (size_t i = 0; i < t.allColumns.size(); ++i) {
      if (i) t.selectList += ", ";
      t.selectList += sqlQuote(t.allColumns[i].name);
    }
    tables_.push_back(std::move(t));
  }
  // These tables lead the snapshot order in this sequence; every other table follows in tableDefs
  // order, and the find check keeps a leading table from appearing twice.
  static const char* first[] = {
      "workspace_users", "workspace_preferences", "facet_definitions",     "inboxes",
      "inbox_members",   "inbox_receivers",       "channel_phone_numbers", "channel_email_domains",
      "agents",          "opportunity_pipelines", "opportunity_stages",    "contacts",
      "opportunities",   "facet_values",          "conversations",         "conversation_messages"};
  for (auto name : first) order_.push_back(byTable(name));
  for (auto& t : tables_)
    if (std::find(order_.begin(), order_.end(), &t) == order_.end()) order_.push_back(&t);
}

const Table* Tables::byEntity(std::string_view entity) const {
  for (auto& t : tables_)
    if (t.def->entity == entity) return &t;
  return nullptr;
}

const Table* Tables::byTable(std::string_view table) const {
  for (auto& t : tables_)
    if (t.def->table == table) return &t;
  return nullptr;
}

void Tables::create(Db& db) const {
  for (auto& t : tables_) {
    std::string sql = "CREATE TABLE IF NOT EXISTS " + sqlQuote(t.def->table) + " (";
    for (size_t i = 0; i < t.allColumns.size(); ++i) {
      auto& c = t.allColumns[i];
      if (i) sql += ", ";
      sql += sqlQuote(c.name) + " " + sqliteType(c.type);
      // id becomes the primary key and gets no NOT NULL clause; defaultExpr is not written into
      // the SQLite schema at all.
      if (c.name == "id")
        sql += " PRIMARY KEY";
      else if (c.notNull)
        sql += " NOT NULL";
    }
    sql += ")";
    db.exec(sql);
    // Each table also gets an index on workspaceId, named after the table plus _workspace_idx,
    // besides the indexes its definition lists.
    db.exec("CREATE INDEX IF NOT EXISTS " + sqlQuote(t.def->table + "_workspace_idx") + " ON " +
            sqlQuote(t.def->table) + " (\"workspaceId\")");
    for (auto& idx : t.def->indexes) {
      std::string cols;
      for (auto& c : idx.columns) cols += (cols.empty() ? "" : ", ") + sqlQuote(c);
      db.exec("CREATE INDEX IF NOT EXISTS " + sqlQuote(idx.name) + " ON " + sqlQuote(t.def->table) + " (" + cols + ")");
    }
  }
}

const Tables& tables() {
  // Built on the first call and shared afterwards; C++ runs that first initialization once, even
  // when calls are concurrent.
  static const Tables t;
  return t;
}

json::value columnToJson(const ColumnDef& c, const Stmt& s, int col) {
  if (s.isNull(col)) return nullptr;
  switch (c.type) {
    case ColumnType::Integer:
      return s.getInt(col);
    case ColumnType::Boolean:
      return s.getInt(col) != 0;
    // Numeric values are stored as text; text that std::stod cannot read comes back as a JSON
    // string instead of failing the read.
    case ColumnType::Numeric: {
      std::string text = s.getText(col);
      try {
        return std::stod(text);
      } catch (...) {
        return json::value(text);
      }
    }
    case ColumnType::Json:
    case ColumnType::TextArray: {
      json::error_code ec;
      auto v = parseJson(s.getText(col), ec);
      // Reading it as null would let the next save write the loss over it.
      if (ec) throw ApiError(500, "The stored " + c.name + " could not be read (" + ec.message() + ")");
      return v;
    }
    default:
      return json::value(s.getText(col));
  }
}

// Checks only the YYYY-MM-DD shape with ASCII digits, a month from 1 to 12 and a day from 1 to 31.
static bool isDate(std::string_view s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (s[i] < '0' || s[i] > '9') return false;
  int m = (s[5] - '0') * 10 + (s[6] - '0'), d = (s[8] - '0') * 10 + (s[9] - '0');
  return m >= 1 && m <= 12 && d >= 1 && d <= 31;
}

SqlValue jsonToColumn(const ColumnDef& c, const json::value& v) {
  auto bad = [&](const char* what) { return ApiError(400, "Field " + c.name + " must be " + what); };
  // Null passes only for nullable columns and is stored as SQL NULL.
  if (v.is_null()) {
    if (c.notNull) throw ApiError(400, "Field " + c.name + " must not be null");
    return nullptr;
  }
  switch (c.type) {
    case ColumnType::Text:
      if (!v.is_string()) throw bad("text");
      return std::string(v.as_string());
    case ColumnType::Date:
      if (!v.is_string() || !isDate(v.as_string())) throw bad("a date (YYYY-MM-DD)");
      return std::string(v.as_string());
    case ColumnType::Timestamp:
    case ColumnType::TimestampTz: {
      if (!v.is_string()) throw bad("an ISO 8601 instant");
      // Instants are parsed to milliseconds and written out again, so the stored text is always
      // the form isoFromMs produces, whatever form the client sent.
      auto ms = msFromIso(v.as_string());
      if (!ms) throw bad("an ISO 8601 instant with a zone designator");
      return isoFromMs(*ms);
    }
    case ColumnType::Integer:
      if (v.is_int64()) return v.as_int64();
      if (v.is_uint64() && v.as_uint64() <= INT64_MAX) return static_cast<int64_t>(v.as_uint64());
      // Whole doubles are accepted below 9e15 in magnitude, where a double still holds every
      // integer exactly: 3.0 becomes 3, and 3.5 is refused.
      if (v.is_double() && std::floor(v.as_double()) == v.as_double() && std::abs(v.as_double()) < 9e15)
        return static_cast<int64_t>(v.as_double());
      throw bad("a whole number");
    case ColumnType::Boolean:
      if (!v.is_bool()) throw bad("true or false");
      return int64_t(v.as_bool() ? 1 : 0);
    case ColumnType::Numeric:
      // A JSON number is stored as its serialized text; a string is kept as sent only when strtod
      // consumes all of it, so "12.5" passes and "12a" does not.
      if (v.is_number()) return json::serialize(v);
      if (v.is_string()) {
        std::string s(v.as_string());
        char* end = nullptr;
        std::strtod(s.c_str(), &end);
        if (!s.empty() && end && *end == '\0') return s;
      }
      throw bad("a number");
    case ColumnType::TextArray:
      if (!v.is_array()) throw bad("a list of text");
      for (auto& e : v.as_array())
        if (!e.is_string()) throw bad("a list of text");
      // Lists of text and JSON values are stored as serialized JSON text, which columnToJson
      // parses back.
      return json::serialize(v);
    case ColumnType::Json:
      if (limits::depth(v) > limits::kJsonDepth)
        throw ApiError(400, "Field " + c.name + " is nested too deeply (at most " + std::to_string(limits::kJsonDepth) +
                                " levels).");
      return json::serialize(v);
  }
  // Reached only for a column type outside the cases above.
  throw bad("valid");
}

json::value defaultValue(const ColumnDef& c) {
  std::string d = c.defaultExpr;
  if (d.empty()) return nullptr;
  // A cast suffix is dropped first, so "'[]'::jsonb" becomes "'[]'", whose inner text parses to an
  // empty array. For a quoted default, a text array column always yields an empty array, and a
  // JSON default that does not parse yields null.
  auto cast = d.find("::");
  if (cast != std::string::npos) d = d.substr(0, cast);
  if (d.size() >= 2 && d.front() == '\'' && d.back() == '\'') {
    std::string inner = d.substr(1, d.size() - 2);
    if (c.type == ColumnType::TextArray) return json::array();  // '{}'
    if (c.type == ColumnType::Json) {
      json::error_code ec;
      auto v = json::parse(inner, ec);
      return ec ? json::value(nullptr) : v;
    }
    return json::value(inner);
  }
  // Unquoted defaults: true and false become booleans, Integer and Numeric columns parse the
  // number ("0" gives 0), and anything else gives null.
  if (d == "true") return true;
  if (d == "false") return false;
  if (c.type == ColumnType::Integer) return std::stoll(d);
  if (c.type == ColumnType::Numeric) return std::stod(d);
  return nullptr;
}

}  // namespace tsr::store
