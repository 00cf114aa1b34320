/*
 * Reads a workspace's tasks a page at a time, resuming after the last task read. pageStatement
 * builds one SELECT whose filter and cursor values are all bound parameters. listTasks runs it,
 * converts each row with the shared column definitions, and derives the next cursor from the last
 * row it keeps. createIndexes adds partial indexes on the same order key, and explainListTasks
 * runs the same statement under EXPLAIN QUERY PLAN.
 */
#include "tasks/list.hpp"

#include "store/tables.hpp"

namespace json = boost::json;

namespace tsr::tasks {

namespace {

// Empty when the key is missing or not a string, so a row without a dueDate yields an undated
// place.
std::string text(const json::object& row, std::string_view key) {
  auto* v = row.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

ListPlace placeOf(const json::object& row) {
  ListPlace p;
  if (auto due = text(row, "dueDate"); !due.empty()) p.dueDate = due;
  p.createdAt = text(row, "createdAt");
  p.id = text(row, "id");
  return p;
}

// The order's key, as the indexes below hold it: undated last, then the date, creation and id.
constexpr const char* kOrderKey = "\"dueDate\" IS NULL, COALESCE(\"dueDate\", ''), \"createdAt\", \"id\"";

struct Statement {
  std::string sql;
  std::vector<store::SqlValue> args;
};

Statement pageStatement(const TaskFilter& f, const std::optional<ListPlace>& after, int limit) {
  const store::Table& t = *store::tables().byEntity("task");
  std::string sql = "SELECT " + t.selectList + " FROM tasks WHERE \"workspaceId\" = ? AND \"deletedAt\" IS NULL";
  std::vector<store::SqlValue> args{f.workspaceId};
  if (!f.statuses.empty()) {
    sql += " AND \"status\" IN (";
    for (size_t i = 0; i < f.statuses.size(); ++i) {
      sql += i ? ", ?" : "?";
      args.emplace_back(f.statuses[i]);
    }
    sql += ")";
  }
  if (f.dueFrom || f.dueTo) {
    std::string range;
    if (f.dueFrom) {
      range += "\"dueDate\" >= ?";
      args.emplace_back(*f.dueFrom);
    }
    if (f.dueTo) {
      range += std::string(range.empty() ? "" : " AND ") + "\"dueDate\" <= ?";
      args.emplace_back(*f.dueTo);
    }
    // Without includeNoDueDate, a due bound drops undated tasks, because a NULL dueDate fails both
    // comparisons; with it, the OR keeps them.
    sql += f.includeNoDueDate ? " AND ((" + range + ") OR \"dueDate\" IS NULL)" : " AND " + range;
  }
  if (f.completedSince) {
    // Only completed tasks whose completedAt lies before the bound are excluded; completed tasks
    // with no completedAt stay.
    sql += " AND NOT (\"status\" = 'completed' AND \"completedAt\" IS NOT NULL AND \"completedAt\" < ?)";
    args.emplace_back(*f.completedSince);
  }
  // byAssignee without an assignee selects unassigned tasks; without byAssignee, the assignee is
  // not filtered at all.
  if (f.byAssignee) {
    if (f.assignee) {
      sql += " AND \"assigneeWorkspaceUserId\" = ?";
      args.emplace_back(*f.assignee);
    } else {
      sql += " AND \"assigneeWorkspaceUserId\" IS NULL";
    }
  }
  if (f.linkedContactId) {
    sql += " AND \"linkedContactId\" = ?";
    args.emplace_back(*f.linkedContactId);
  }
  if (f.linkedOpportunityId) {
    sql += " AND \"linkedOpportunityId\" = ?";
    args.emplace_back(*f.linkedOpportunityId);
  }
  if (after) {
    // Row-value comparison against the cursor's place. The first value is 0 or 1, matching what
    // "dueDate IS NULL" gives; then come the date or an empty string (mirroring COALESCE), the
    // creation instant and the id. The page therefore starts strictly after the cursor's task.
    sql += std::string(" AND (") + kOrderKey + ") > (?, ?, ?, ?)";
    args.emplace_back(int64_t(after->dueDate ? 0 : 1));
    args.emplace_back(after->dueDate.value_or(""));
    args.emplace_back(after->createdAt);
    args.emplace_back(after->id);
  }
  sql += std::string(" ORDER BY ") + kOrderKey + " LIMIT ?";
  // One more than asked, to know whether a next page exists.
  args.emplace_back(int64_t(limit > 0 ? limit + 1 : -1));
  return {std::move(sql), std::move(args)};
}

}  // namespace

TaskPage listTasks(store::Db& db, const TaskFilter& f, const std::optional<ListPlace>& after, int limit) {
  const store::Table& t = *store::tables().byEntity("task");
  auto [sql, args] = pageStatement(f, after, limit);
  store::Stmt st(db.handle(), sql);
  for (size_t i = 0; i < args.size(); ++i) st.bind(static_cast<int>(i + 1), args[i]);
  TaskPage page;
  while (st.step()) {
    json::object row;
    for (size_t i = 0; i < t.allColumns.size(); ++i)
      row[t.allColumns[i].name] = store::columnToJson(t.allColumns[i], st, static_cast<int>(i));
    page.items.push_back(std::move(row));
  }
  // With limit 20 and 21 rows back, the extra row is dropped and the cursor is built from the
  // 20th; 20 rows or fewer leave nextCursor empty.
  if (limit > 0 && page.items.size() > static_cast<size_t>(limit)) {
    page.items.resize(static_cast<size_t>(limit));
    page.nextCursor = cursorOf(placeOf(page.items.back()));
  }
  return page;
}

void createIndexes(store::Db& db) {
  // Both indexes are partial on deletedAt IS NULL, the live-row condition every page query
  // carries, and lead with workspaceId so the order key is walked within one workspace.
  db.exec(std::string("CREATE INDEX IF NOT EXISTS \"tasks_order_idx\" ON \"tasks\" (\"workspaceId\", ") + kOrderKey +
          ") WHERE \"deletedAt\" IS NULL");
  db.exec(std::string("CREATE INDEX IF NOT EXISTS \"tasks_assignee_order_idx\" ON \"tasks\" (\"workspaceId\", "
                      "\"assigneeWorkspaceUserId\", ") +
          kOrderKey + ") WHERE \"deletedAt\" IS NULL");
}

std::vector<std::string> explainListTasks(store::Db& db, const TaskFilter& f, bool afterCursor) {
  std::optional<ListPlace> after;
  // A fixed sample place, so that the plan also covers the cursor comparison.
  if (afterCursor) after = ListPlace{std::string("2026-01-01T00:00:00.000Z"), "2026-01-01T00:00:00.000Z", "task_x"};
  auto [sql, args] = pageStatement(f, after, 100);
  store::Stmt st(db.handle(), "EXPLAIN QUERY PLAN " + sql);
  for (size_t i = 0; i < args.size(); ++i) st.bind(static_cast<int>(i + 1), args[i]);
  std::vector<std::string> plan;
  while (st.step()) plan.push_back(st.getText(3));
  return plan;
}

}  // namespace tsr::tasks
