#include "store/record_query.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>

#include "core/clock.hpp"
#include "core/json_util.hpp"
#include "core/limits.hpp"

namespace json = boost::json;

namespace tsr::store {

namespace {

// How many matches of one condition still count as "few": below this the list
// is read from that condition's index and sorted; above it the list is walked
// in page order and each row is checked, which stops as soon as the page is full.
constexpr int64_t kFewMatches = 1000;
constexpr size_t kMaxInValues = limits::kListValues;

struct ListTable {
  const char* entity;
  std::vector<const char*> columns;  // record columns that filters may name
};

const std::vector<ListTable>& listTables() {
  static const std::vector<ListTable> t = {
      {"contact", {"firstName", "lastName", "email", "phoneNumber", "ownerWorkspaceUserId", "lastInteractionAt"}},
      {"opportunity", {"name", "ownerWorkspaceUserId", "lastInteractionAt", "opportunityStageId", "contactId"}},
      {"task",
       {"title", "status", "assigneeWorkspaceUserId", "dueDate", "linkedContactId", "linkedOpportunityId",
        "completedAt"}},
  };
  return t;
}

const ListTable* listTable(std::string_view entity) {
  for (auto& t : listTables())
    if (entity == t.entity) return &t;
  return nullptr;
}

// Filtered queries vary with every filter's shape, so they are prepared per
// request rather than kept in the connection's statement cache for good.
std::unique_ptr<Stmt> statement(Db& db, const std::string& sql) { return std::make_unique<Stmt>(db.handle(), sql); }

std::string listIndexName(const Table& t) { return t.def->table + "_list_idx"; }
// Per filterable column: its values, then page order, so an equality on the
// column is walked in page order too.
std::string columnIndexName(const Table& t, std::string_view column) {
  return t.def->table + "_" + std::string(column) + "_list_idx";
}

// What kind of comparison a field's values take.
enum class Kind { Text, TextList, Number, Boolean, Date, DateTime };

Kind kindOf(const ListField& f) {
  const auto& t = f.dataType;
  if (t == "number" || t == "currency") return Kind::Number;
  if (t == "boolean") return Kind::Boolean;
  if (t == "date") return Kind::Date;
  if (t == "datetime" || t == "time") return Kind::DateTime;
  if (f.valueColumn == "valueTextArray") return Kind::TextList;
  return Kind::Text;
}

std::string quoted(std::string_view name) { return sqlQuote(name); }

[[noreturn]] void refuse(const ListField& f, const std::string& what) {
  throw ApiError(400, "Filter on \"" + f.label + "\": " + what, "INVALID_FILTER");
}

bool digits(std::string_view s, size_t from, size_t n) {
  if (s.size() < from + n) return false;
  for (size_t i = from; i < from + n; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

bool isDay(std::string_view s) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-' || !digits(s, 0, 4) || !digits(s, 5, 2) || !digits(s, 8, 2))
    return false;
  int m = std::atoi(std::string(s.substr(5, 2)).c_str()), d = std::atoi(std::string(s.substr(8, 2)).c_str());
  return m >= 1 && m <= 12 && d >= 1 && d <= 31;
}

// A moment and how much of it the filter named: a day, a minute, a second, or an exact instant.
struct Moment {
  int64_t ms;
  int64_t span;
};

std::optional<Moment> parseMoment(std::string_view s) {
  constexpr int64_t kMinute = 60'000, kDay = 86'400'000;
  if (isDay(s)) {
    auto ms = msFromIso(std::string(s) + "T00:00:00Z");
    if (ms) return Moment{*ms, kDay};
    return std::nullopt;
  }
  // Local wall time without a zone, as the filter bar writes it; read as UTC.
  if (s.size() == 16 && isDay(s.substr(0, 10)) && s[10] == 'T' && s[13] == ':' && digits(s, 11, 2) &&
      digits(s, 14, 2)) {
    if (auto ms = msFromIso(std::string(s) + ":00Z")) return Moment{*ms, kMinute};
    return std::nullopt;
  }
  if (s.size() == 19 && isDay(s.substr(0, 10)) && s[10] == 'T' && s[16] == ':' && digits(s, 17, 2)) {
    if (auto ms = msFromIso(std::string(s) + "Z")) return Moment{*ms, 1000};
    return std::nullopt;
  }
  if (auto ms = msFromIso(s)) return Moment{*ms, 1};
  return std::nullopt;
}

bool emptyValue(const json::value& v) {
  if (v.is_null()) return true;
  if (v.is_string()) return v.as_string().empty();
  if (v.is_array()) return v.as_array().empty();
  return false;
}

// One checked value, ready to bind; a date-time also carries the end of the
// span it names, for "is".
struct Bound {
  SqlValue value;
  SqlValue end = nullptr;
};

Bound checkScalar(const ListField& f, Kind kind, const json::value& v) {
  switch (kind) {
    case Kind::Text:
    case Kind::TextList: {
      if (!v.is_string()) refuse(f, "the value must be text");
      std::string s(v.as_string());
      limits::checkText(s, limits::kFieldText, "A filter value");
      return {s};
    }
    case Kind::Number: {
      double d = 0;
      if (v.is_number()) {
        d = v.to_number<double>();
      } else if (v.is_string()) {
        std::string s(v.as_string());
        char* end = nullptr;
        d = std::strtod(s.c_str(), &end);
        if (s.empty() || !end || *end != '\0') refuse(f, "the value must be a number");
      } else {
        refuse(f, "the value must be a number");
      }
      if (!std::isfinite(d)) refuse(f, "the value must be a number");
      return {d};
    }
    case Kind::Boolean:
      if (v.is_bool()) return {int64_t(v.as_bool() ? 1 : 0)};
      if (v.is_string() && (v.as_string() == "true" || v.as_string() == "false"))
        return {int64_t(v.as_string() == "true" ? 1 : 0)};
      refuse(f, "the value must be true or false");
    case Kind::Date:
      if (!v.is_string() || !isDay(v.as_string())) refuse(f, "the value must be a date (YYYY-MM-DD)");
      return {std::string(v.as_string())};
    case Kind::DateTime: {
      std::optional<Moment> m;
      if (v.is_string()) m = parseMoment(v.as_string());
      if (!m) refuse(f, "the value must be a date and time (YYYY-MM-DDTHH:mm)");
      return {isoFromMs(m->ms), isoFromMs(m->ms + m->span)};
    }
  }
  refuse(f, "the value is not valid");
}

std::string escapeLike(std::string_view s, bool escapePercent) {
  std::string out;
  for (char c : s) {
    if (c == '\\' || c == '_' || (escapePercent && c == '%')) out += '\\';
    out += c;
  }
  return out;
}

// A condition as SQL: a predicate over the row "r", and, when the condition
// can only hold for rows an index finds, the query of those rows' ids.
struct Built {
  std::string predicate;
  std::vector<SqlValue> predicateArgs;
  std::string source;  // empty: no index finds this condition's rows
  std::vector<SqlValue> sourceArgs;
  bool sourceMayRepeat = false;
  // An index that walks this condition's rows in page order (a column's equality).
  std::string walkIndex;
};

// The positive comparison of `expr` (a value column) for op (never Neq).
void compare(std::string_view expr, Kind kind, FilterOp op, const std::vector<Bound>& values, std::string& sql,
             std::vector<SqlValue>& args) {
  std::string x(expr);
  if (kind == Kind::Number) x = "CAST(" + x + " AS REAL)";
  if (kind == Kind::TextList) {
    sql += "EXISTS (SELECT 1 FROM json_each(" + x + ") WHERE json_each.value ";
    if (op == FilterOp::In) {
      sql += "IN (";
      for (size_t i = 0; i < values.size(); ++i) sql += i ? ", ?" : "?";
      sql += "))";
      for (auto& b : values) args.push_back(b.value);
    } else {
      sql += "= ?)";
      args.push_back(values.front().value);
    }
    return;
  }
  switch (op) {
    case FilterOp::Eq:
      if (kind == Kind::DateTime) {
        sql += x + " >= ? AND " + x + " < ?";
        args.push_back(values.front().value);
        args.push_back(values.front().end);
      } else {
        sql += x + " = ?";
        args.push_back(values.front().value);
      }
      return;
    case FilterOp::In:
      sql += x + " IN (";
      for (size_t i = 0; i < values.size(); ++i) sql += i ? ", ?" : "?";
      sql += ")";
      for (auto& b : values) args.push_back(b.value);
      return;
    case FilterOp::Like:
      sql += x + " LIKE ? ESCAPE '\\'";
      args.push_back(values.front().value);
      return;
    case FilterOp::Gt:
      sql += x + " > ?";
      break;
    case FilterOp::Gte:
      sql += x + " >= ?";
      break;
    case FilterOp::Lt:
      sql += x + " < ?";
      break;
    case FilterOp::Lte:
      sql += x + " <= ?";
      break;
    case FilterOp::Neq:
      throw std::logic_error("compare: neq");
  }
  args.push_back(values.front().value);
}

// Checks a condition and builds its SQL; nullopt for a condition without a value.
std::optional<Built> build(const Table& table, const std::string& workspaceId, const ListCondition& c) {
  const ListField& f = c.field;
  if (!typeSupports(f.dataType, c.op))
    refuse(f, "the operator \"" + std::string(filterOpName(c.op)) + "\" does not apply to this field");
  if (emptyValue(c.value)) return std::nullopt;
  Kind kind = kindOf(f);

  std::vector<Bound> values;
  if (c.op == FilterOp::In) {
    if (!c.value.is_array()) refuse(f, "\"in\" needs a list of values");
    auto& list = c.value.as_array();
    if (list.size() > kMaxInValues) refuse(f, "at most " + std::to_string(kMaxInValues) + " values");
    for (auto& v : list)
      if (!emptyValue(v)) values.push_back(checkScalar(f, kind, v));
    if (values.empty()) return std::nullopt;
  } else {
    if (c.value.is_array() || c.value.is_object()) refuse(f, "the value must be a single value");
    values.push_back(checkScalar(f, kind, c.value));
  }
  if (c.op == FilterOp::Like) {
    std::string text = std::get<std::string>(values.front().value);
    // A pattern without "%" means "contains"; "%" is the only wildcard.
    bool pattern = text.find('%') != std::string::npos;
    values.front().value = pattern ? escapeLike(text, false) : "%" + escapeLike(text, true) + "%";
  }
  FilterOp positive = c.op == FilterOp::Neq ? FilterOp::Eq : c.op;

  Built b;
  if (!f.recordColumn.empty()) {
    if (!table.column(f.recordColumn) || !filterableColumn(table.def->entity, f.recordColumn))
      throw std::logic_error("not a filterable column: " + f.recordColumn);
    std::string col = "r." + quoted(f.recordColumn);
    std::string cmp;
    compare(col, kind, positive, values, cmp, b.predicateArgs);
    b.predicate = c.op == FilterOp::Neq ? "(" + col + " IS NULL OR NOT (" + cmp + "))" : "(" + cmp + ")";
    if (c.op != FilterOp::Neq && c.op != FilterOp::Like && kind != Kind::TextList) {
      std::string scol = "s." + quoted(f.recordColumn);
      b.source = "SELECT s.\"id\" AS id FROM " + quoted(table.def->table) +
                 " AS s WHERE s.\"workspaceId\" = ? AND s.\"deletedAt\" IS NULL AND ";
      b.sourceArgs.push_back(workspaceId);
      compare(scol, kind, positive, values, b.source, b.sourceArgs);
    }
    if (c.op == FilterOp::Eq && kind != Kind::DateTime && kind != Kind::Number)
      b.walkIndex = columnIndexName(table, f.recordColumn);
    return b;
  }

  static const char* kValueColumns[] = {"valueText", "valueTextArray", "valueNumber", "valueBoolean",
                                        "valueDate", "valueDateTime",  "valueJson"};
  if (std::find_if(std::begin(kValueColumns), std::end(kValueColumns),
                   [&](const char* n) { return f.valueColumn == n; }) == std::end(kValueColumns))
    throw std::logic_error("not a value column: " + f.valueColumn);
  std::string vcol = "fv." + quoted(f.valueColumn);
  std::string inner = "fv.\"facetDefinitionId\" = ? AND fv.\"deletedAt\" IS NULL AND " + vcol + " IS NOT NULL AND ";
  std::vector<SqlValue> innerArgs{f.id};
  compare(vcol, kind, positive, values, inner, innerArgs);
  // The probe index finds one row's value directly; without the hint the
  // planner may walk every row holding the value, once per record.
  b.predicate = std::string(c.op == FilterOp::Neq ? "NOT " : "") +
                "EXISTS (SELECT 1 FROM \"facet_values\" AS fv INDEXED BY \"facet_values_probe_idx\" WHERE "
                "fv.\"targetObjectId\" = r.\"id\" AND " +
                inner + ")";
  b.predicateArgs = innerArgs;
  if (c.op != FilterOp::Neq) {
    b.source = "SELECT fv.\"targetObjectId\" AS id FROM \"facet_values\" AS fv WHERE " + inner;
    b.sourceArgs = innerArgs;
    b.sourceMayRepeat = kind == Kind::TextList;
  }
  return b;
}

// How the rows are found: walked in page order, or read from the few ids
// that conditions' indexes give.
struct Plan {
  std::string from;
  std::vector<SqlValue> fromArgs;
  std::string where;  // without the paging range
  std::vector<SqlValue> whereArgs;
};

int64_t estimate(Db& db, const Built& b, int64_t cap) {
  auto stmt = statement(db, "SELECT count(*) FROM (" + b.source + " LIMIT ?)");
  auto& st = *stmt;
  int i = 1;
  for (auto& a : b.sourceArgs) st.bind(i++, a);
  st.bind(i, cap);
  int64_t n = st.step() ? st.getInt(0) : 0;
  st.reset();
  return n;
}

Plan plan(Db& db, const Table& t, const ListQuery& q, bool forCount) {
  std::vector<Built> built, scoped;
  for (auto& c : q.conditions)
    if (auto b = build(t, q.workspaceId, c)) built.push_back(std::move(*b));
  for (auto& c : q.scope)
    if (auto b = build(t, q.workspaceId, c)) scoped.push_back(std::move(*b));

  Plan p;
  p.where = "r.\"workspaceId\" = ? AND r.\"deletedAt\" IS NULL";
  p.whereArgs.push_back(q.workspaceId);
  if (!built.empty()) {
    p.where += " AND (";
    for (size_t i = 0; i < built.size(); ++i) {
      if (i) p.where += q.matchAny ? " OR " : " AND ";
      p.where += built[i].predicate;
      for (auto& a : built[i].predicateArgs) p.whereArgs.push_back(a);
    }
    p.where += ")";
  }
  for (auto& s : scoped) {
    p.where += " AND " + s.predicate;
    for (auto& a : s.predicateArgs) p.whereArgs.push_back(a);
  }

  const std::string table = quoted(t.def->table);
  const std::string walk = table + " AS r INDEXED BY " + quoted(listIndexName(t));
  if (built.empty() && scoped.empty()) {
    p.from = walk;
    return p;
  }

  // Read from the conditions' own indexes when they name few rows: "and" needs
  // one such condition, "or" needs every condition to be one.
  std::vector<std::pair<int64_t, size_t>> sizes;
  // A count visits every match, so reading the smallest set is always cheaper than
  // checking every record; a page stops early, so only few matches are worth it.
  const int64_t cap = forCount ? std::numeric_limits<int64_t>::max() : kFewMatches;
  for (size_t i = 0; i < built.size(); ++i)
    if (!built[i].source.empty()) sizes.emplace_back(estimate(db, built[i], cap), i);
  std::string driver;
  std::vector<SqlValue> driverArgs;
  // A scope condition always holds, so it may drive the read whatever the logic.
  std::vector<std::pair<int64_t, size_t>> scopeSizes;
  for (size_t i = 0; i < scoped.size() && !(forCount && built.empty()); ++i)
    if (!scoped[i].source.empty()) scopeSizes.emplace_back(estimate(db, scoped[i], cap), i);
  auto fewest = std::min_element(scopeSizes.begin(), scopeSizes.end());
  auto useScope = [&] {
    auto& b = scoped[fewest->second];
    driver = b.sourceMayRepeat ? "SELECT DISTINCT id FROM (" + b.source + ")" : b.source;
    driverArgs = b.sourceArgs;
  };
  if (built.empty()) {
    // A count of a scope alone is read from the scope column's own index by the planner.
    if (fewest != scopeSizes.end() && fewest->first < kFewMatches) useScope();
  } else if (!q.matchAny || built.size() == 1) {
    auto best = std::min_element(sizes.begin(), sizes.end());
    // A column's equality is counted straight from its index, which holds the
    // column: cheaper than reading any set of rows.
    bool columnCount =
        forCount && std::any_of(built.begin(), built.end(), [](auto& b) { return !b.walkIndex.empty(); });
    if (fewest != scopeSizes.end() && !columnCount && (best == sizes.end() || fewest->first < best->first) &&
        (forCount || fewest->first < kFewMatches)) {
      useScope();
    } else if (best != sizes.end() && !columnCount && (forCount || best->first < kFewMatches)) {
      auto& b = built[best->second];
      driver = b.sourceMayRepeat ? "SELECT DISTINCT id FROM (" + b.source + ")" : b.source;
      driverArgs = b.sourceArgs;
    }
  } else {
    // "or": the union of every condition's rows, when each has them.
    int64_t total = std::numeric_limits<int64_t>::max();
    if (sizes.size() == built.size()) {
      total = 0;
      for (auto& s : sizes) total += s.first;
    }
    if (fewest != scopeSizes.end() && fewest->first < total && (forCount || fewest->first < kFewMatches)) {
      useScope();
    } else if (sizes.size() == built.size() && (forCount || total < kFewMatches)) {
      for (size_t i = 0; i < built.size(); ++i) {
        if (i) driver += " UNION ";
        driver += built[i].source;
        for (auto& a : built[i].sourceArgs) driverArgs.push_back(a);
      }
    }
  }
  if (!driver.empty()) {
    p.from = "(" + driver + ") AS d CROSS JOIN " + table + " AS r ON r.\"id\" = d.id";
    p.fromArgs = std::move(driverArgs);
  } else {
    // No set to read from (a negation, a pattern): let the planner pick for a count.
    p.from = forCount ? table + " AS r" : walk;
    // Walking one column value's rows in page order beats walking them all.
    if (!forCount && (!q.matchAny || built.size() == 1))
      for (auto& b : built)
        if (!b.walkIndex.empty()) {
          p.from = table + " AS r INDEXED BY " + quoted(b.walkIndex);
          break;
        }
  }
  return p;
}

std::string selectList(const Table& t) {
  std::string s;
  for (size_t i = 0; i < t.allColumns.size(); ++i) s += (i ? ", r." : "r.") + quoted(t.allColumns[i].name);
  return s;
}

// Cursors are the sort key of a row: its creation time and id.
struct Cursor {
  std::string createdAt, id;
};

std::string encodeCursor(const json::object& row) {
  return std::string(row.at("createdAt").as_string()) + "~" + std::string(row.at("id").as_string());
}

Cursor decodeCursor(const std::string& text) {
  auto bad = [] { return ApiError(400, "Invalid cursor", "INVALID_CURSOR"); };
  auto sep = text.find('~');
  if (sep == std::string::npos || text.size() > 200) throw bad();
  Cursor c{text.substr(0, sep), text.substr(sep + 1)};
  auto ms = msFromIso(c.createdAt);
  if (!ms || isoFromMs(*ms) != c.createdAt || c.id.empty()) throw bad();
  for (char ch : c.id)
    if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_' && ch != '-') throw bad();
  return c;
}

json::object readRow(const Table& t, Stmt& s) {
  json::object o;
  for (size_t i = 0; i < t.allColumns.size(); ++i)
    o[t.allColumns[i].name] = columnToJson(t.allColumns[i], s, static_cast<int>(i));
  return o;
}

const Table& tableOf(std::string_view entity) {
  auto t = tables().byEntity(entity);
  if (!t || !listTable(entity)) throw std::logic_error("not a listable record kind: " + std::string(entity));
  return *t;
}

struct PageSql {
  std::string sql;
  std::vector<SqlValue> args;
};

// Rows of the plan beyond a cursor: "older" walks down the page order from
// it, "newer" up; newest-first order is restored by the caller.
PageSql pageSql(const Table& t, const Plan& p, const std::optional<Cursor>& from, bool older, int64_t limit,
                bool existsOnly) {
  PageSql q;
  q.sql = "SELECT " + (existsOnly ? std::string("1") : selectList(t)) + " FROM " + p.from + " WHERE " + p.where;
  q.args = p.fromArgs;
  q.args.insert(q.args.end(), p.whereArgs.begin(), p.whereArgs.end());
  if (from) {
    q.sql += older ? " AND (r.\"createdAt\", r.\"id\") < (?, ?)" : " AND (r.\"createdAt\", r.\"id\") > (?, ?)";
    q.args.push_back(from->createdAt);
    q.args.push_back(from->id);
  }
  q.sql += older ? " ORDER BY r.\"createdAt\" DESC, r.\"id\" DESC" : " ORDER BY r.\"createdAt\" ASC, r.\"id\" ASC";
  q.sql += " LIMIT ?";
  q.args.push_back(limit);
  return q;
}

std::unique_ptr<Stmt> bound(Db& db, const PageSql& q) {
  auto st = statement(db, q.sql);
  int i = 1;
  for (auto& a : q.args) st->bind(i++, a);
  return st;
}

bool exists(Db& db, const Table& t, const Plan& p, const Cursor& from, bool older) {
  auto stmt = bound(db, pageSql(t, p, from, older, 1, true));
  auto& st = *stmt;
  bool found = st.step();
  st.reset();
  return found;
}

}  // namespace

std::optional<FilterOp> parseFilterOp(std::string_view s) {
  static const std::pair<const char*, FilterOp> ops[] = {
      {"eq", FilterOp::Eq},   {"neq", FilterOp::Neq}, {"in", FilterOp::In},   {"gt", FilterOp::Gt},
      {"gte", FilterOp::Gte}, {"lt", FilterOp::Lt},   {"lte", FilterOp::Lte}, {"like", FilterOp::Like}};
  for (auto& [name, op] : ops)
    if (s == name) return op;
  return std::nullopt;
}

std::string_view filterOpName(FilterOp op) {
  switch (op) {
    case FilterOp::Eq:
      return "eq";
    case FilterOp::Neq:
      return "neq";
    case FilterOp::In:
      return "in";
    case FilterOp::Gt:
      return "gt";
    case FilterOp::Gte:
      return "gte";
    case FilterOp::Lt:
      return "lt";
    case FilterOp::Lte:
      return "lte";
    case FilterOp::Like:
      return "like";
  }
  return "";
}

bool typeSupports(std::string_view t, FilterOp op) {
  using F = FilterOp;
  if (t == "number" || t == "currency") return op != F::In && op != F::Like;
  if (t == "single_select" || t == "multi_select") return op == F::Eq || op == F::Neq || op == F::In;
  if (t == "boolean") return op == F::Eq;
  if (t == "date" || t == "datetime" || t == "time") return op == F::Gt || op == F::Lt || op == F::Eq;
  return op == F::Eq || op == F::Neq || op == F::Like || op == F::In;
}

bool filterableColumn(std::string_view entity, std::string_view column) {
  auto lt = listTable(entity);
  if (!lt) return false;
  return std::any_of(lt->columns.begin(), lt->columns.end(), [&](const char* c) { return column == c; });
}

void createListIndexes(Db& db) {
  for (auto& lt : listTables()) {
    const Table& t = *tables().byEntity(lt.entity);
    const std::string table = quoted(t.def->table);
    db.exec("CREATE INDEX IF NOT EXISTS " + quoted(listIndexName(t)) + " ON " + table +
            " (\"workspaceId\", \"createdAt\", \"id\") WHERE \"deletedAt\" IS NULL");
    for (auto* c : lt.columns)
      db.exec("CREATE INDEX IF NOT EXISTS " + quoted(columnIndexName(t, c)) + " ON " + table + " (\"workspaceId\", " +
              quoted(c) + ", \"createdAt\", \"id\") WHERE \"deletedAt\" IS NULL");
  }
  // Field values: one index per value column, holding only rows with a value
  // there, plus the probe that finds one record's value of one field.
  // A record's own values, read for every row of a page.
  db.exec(
      "CREATE INDEX IF NOT EXISTS \"facet_values_record_idx\" ON \"facet_values\" (\"targetObjectId\", "
      "\"workspaceId\")");
  db.exec(
      "CREATE INDEX IF NOT EXISTS \"facet_values_probe_idx\" ON \"facet_values\" (\"facetDefinitionId\", "
      "\"targetObjectId\") WHERE \"deletedAt\" IS NULL");
  for (const char* c : {"valueText", "valueBoolean", "valueDate", "valueDateTime"})
    db.exec("CREATE INDEX IF NOT EXISTS " + quoted(std::string("facet_values_") + c + "_idx") +
            " ON \"facet_values\" (\"facetDefinitionId\", " + quoted(c) + ", \"targetObjectId\") WHERE " + quoted(c) +
            " IS NOT NULL AND \"deletedAt\" IS NULL");
  db.exec(
      "CREATE INDEX IF NOT EXISTS \"facet_values_valueNumber_idx\" ON \"facet_values\" (\"facetDefinitionId\", "
      "CAST(\"valueNumber\" AS REAL), \"targetObjectId\") WHERE \"valueNumber\" IS NOT NULL AND \"deletedAt\" IS NULL");
}

ListPage listPage(Db& db, const ListQuery& q, const PageRequest& req) {
  const Table& t = tableOf(q.entity);
  if (req.after && req.before) throw ApiError(400, "Give either after or before, not both");
  std::optional<Cursor> after, before;
  if (req.after) after = decodeCursor(*req.after);
  if (req.before) before = decodeCursor(*req.before);
  Plan p = plan(db, t, q, false);

  bool backwards = before.has_value();
  auto stmt = bound(db, pageSql(t, p, backwards ? before : after, !backwards, req.limit + 1, false));
  auto& st = *stmt;
  ListPage page;
  while (st.step()) page.items.push_back(readRow(t, st));
  st.reset();
  bool more = static_cast<int64_t>(page.items.size()) > req.limit;
  if (more) page.items.pop_back();
  if (backwards) std::reverse(page.items.begin(), page.items.end());

  if (backwards) {
    page.hasPreviousPage = more;
    Cursor last = page.items.empty() ? *before
                                     : Cursor{std::string(page.items.back().at("createdAt").as_string()),
                                              std::string(page.items.back().at("id").as_string())};
    page.hasNextPage = exists(db, t, p, last, true);
  } else {
    page.hasNextPage = more;
    if (after) {
      Cursor first = page.items.empty() ? *after
                                        : Cursor{std::string(page.items.front().at("createdAt").as_string()),
                                                 std::string(page.items.front().at("id").as_string())};
      page.hasPreviousPage = exists(db, t, p, first, false);
    }
  }
  if (!page.items.empty()) {
    page.before = encodeCursor(page.items.front());
    page.after = encodeCursor(page.items.back());
  }
  return page;
}

int64_t countRecords(Db& db, const ListQuery& q) {
  const Table& t = tableOf(q.entity);
  Plan p = plan(db, t, q, true);
  auto stmt = statement(db, "SELECT count(*) FROM " + p.from + " WHERE " + p.where);
  auto& st = *stmt;
  int i = 1;
  for (auto& a : p.fromArgs) st.bind(i++, a);
  for (auto& a : p.whereArgs) st.bind(i++, a);
  int64_t n = st.step() ? st.getInt(0) : 0;
  st.reset();
  return n;
}

void checkQuery(const ListQuery& q) {
  const Table& t = tableOf(q.entity);
  for (auto& c : q.conditions) build(t, q.workspaceId, c);
  for (auto& c : q.scope) build(t, q.workspaceId, c);
}

MatchSql matchingIdsSql(Db& db, const ListQuery& q) {
  const Table& t = tableOf(q.entity);
  Plan p = plan(db, t, q, true);
  MatchSql m{"SELECT r.\"id\" FROM " + p.from + " WHERE " + p.where, p.fromArgs};
  m.args.insert(m.args.end(), p.whereArgs.begin(), p.whereArgs.end());
  return m;
}

std::unordered_map<std::string, std::vector<json::object>> valuesOfRecords(Db& db, const std::string& ws,
                                                                           const std::string& objectType,
                                                                           const std::vector<std::string>& ids) {
  std::unordered_map<std::string, std::vector<json::object>> out;
  if (ids.empty()) return out;
  const Table& t = *tables().byEntity("facetValue");
  std::string sql = "SELECT " + t.selectList +
                    " FROM \"facet_values\" WHERE \"workspaceId\" = ? AND \"targetObjectType\" = ? AND "
                    "\"deletedAt\" IS NULL AND \"targetObjectId\" IN (";
  for (size_t i = 0; i < ids.size(); ++i) sql += i ? ", ?" : "?";
  sql += ") ORDER BY rowid";
  auto stmt = statement(db, sql);
  auto& st = *stmt;
  int i = 1;
  st.bind(i++, ws).bind(i++, objectType);
  for (auto& id : ids) st.bind(i++, id);
  while (st.step()) {
    auto row = readRow(t, st);
    out[std::string(row.at("targetObjectId").as_string())].push_back(std::move(row));
  }
  st.reset();
  return out;
}

std::vector<std::string> explainListPage(Db& db, const ListQuery& q, const PageRequest& req) {
  const Table& t = tableOf(q.entity);
  Plan p = plan(db, t, q, false);
  std::optional<Cursor> after;
  if (req.after) after = decodeCursor(*req.after);
  PageSql ps = pageSql(t, p, after, true, req.limit + 1, false);
  auto stmt = statement(db, "EXPLAIN QUERY PLAN " + ps.sql);
  auto& st = *stmt;
  int i = 1;
  for (auto& a : ps.args) st.bind(i++, a);
  std::vector<std::string> lines;
  while (st.step()) lines.push_back(st.getText(3));
  st.reset();
  return lines;
}

}  // namespace tsr::store
