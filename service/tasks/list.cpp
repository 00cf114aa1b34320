#include "tasks/list.hpp"

#include "store/tables.hpp"

namespace json = boost::json;

namespace tsr::tasks {

namespace {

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

}  // namespace

TaskPage listTasks(store::Db& db, const TaskFilter& f, const std::optional<ListPlace>& after, int limit) {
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
    sql += f.includeNoDueDate ? " AND ((" + range + ") OR \"dueDate\" IS NULL)" : " AND " + range;
  }
  if (f.completedSince) {
    sql += " AND NOT (\"status\" = 'completed' AND \"completedAt\" IS NOT NULL AND \"completedAt\" < ?)";
    args.emplace_back(*f.completedSince);
  }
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
  // The order's key as one row value: undated last, then the date, creation and id.
  const std::string key = "(\"dueDate\" IS NULL, COALESCE(\"dueDate\", ''), \"createdAt\", \"id\")";
  if (after) {
    sql += " AND " + key + " > (?, ?, ?, ?)";
    args.emplace_back(int64_t(after->dueDate ? 0 : 1));
    args.emplace_back(after->dueDate.value_or(""));
    args.emplace_back(after->createdAt);
    args.emplace_back(after->id);
  }
  sql += " ORDER BY \"dueDate\" IS NULL, \"dueDate\", \"createdAt\", \"id\" LIMIT ?";
  // One more than asked, to know whether a next page exists.
  args.emplace_back(int64_t(limit > 0 ? limit + 1 : -1));

  store::Stmt st(db.handle(), sql);
  for (size_t i = 0; i < args.size(); ++i) st.bind(static_cast<int>(i + 1), args[i]);
  TaskPage page;
  while (st.step()) {
    json::object row;
    for (size_t i = 0; i < t.allColumns.size(); ++i)
      row[t.allColumns[i].name] = store::columnToJson(t.allColumns[i], st, static_cast<int>(i));
    page.items.push_back(std::move(row));
  }
  if (limit > 0 && page.items.size() > static_cast<size_t>(limit)) {
    page.items.resize(static_cast<size_t>(limit));
    page.nextCursor = cursorOf(placeOf(page.items.back()));
  }
  return page;
}

}  // namespace tsr::tasks
