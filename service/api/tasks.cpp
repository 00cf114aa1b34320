// Tasks of the active workspace and their reminders.
//
//   GET    /tasks                          the workspace's tasks → {items, nextCursor}
//   GET    /tasks/my-tasks                 the same, of the signed-in member's workspace user alone
//          query: status (todo, in_progress, completed, or a comma list of them);
//                 dueAfter, dueBefore (inclusive bounds on dueDate: a yyyy-MM-dd date covers its
//                   whole day, an ISO instant is taken as it is; dueAfter=D&dueBefore=D is day D);
//                 includeNoDueDate ("true": undated tasks stay although a due bound is given);
//                 excludeCompletedBefore (a date or instant: completed tasks finished before it
//                   are left out); assigneeWorkspaceUserId (a workspace user id, or "_null" for
//                   unassigned tasks); limit (1 to 500, default 100); cursor (the nextCursor of
//                   the page before; null once the last task was listed).
//          Order: due date ascending with undated tasks last, then creation, then id — one
//          place per task, so paging never skips or repeats one.
//   GET    /tasks/by-contact/{contactId}   arrays, in the same order
//   GET    /tasks/by-opportunity/{opportunityId}
//   GET    /tasks/{id}                     404 "Task not found"
//   POST   /tasks                          {title, description?, dueDate? (yyyy-MM-dd), assigneeWorkspaceUserId?,
//                                           linkedContactId?, linkedOpportunityId?} → the task
//   PATCH  /tasks/{id}                     any of title, status, assigneeWorkspaceUserId, dueDate, description
//                                          (null clears the last three) → the task
//   DELETE /tasks/{id}                     with its reminders → {success}
//   GET    /tasks/{id}/reminders           the task's reminders, earliest first
//   POST   /tasks/{id}/reminders           {remindAt (ISO instant), workspaceUserId?} → the reminder; the
//                                          member defaults to the assignee, else the caller
//   DELETE /tasks/{id}/reminders/{reminderId}
//
// A due date is stored as midnight UTC of its date. completedAt is set when a
// task becomes completed and cleared when it leaves completed. Linked records and
// assignees must be live ones of this workspace (400 otherwise). The write path
// records creation, status changes and assignment on the task's feed and tells
// a member a task was given to them (never the one who gave it).
#include <algorithm>

#include "api/app.hpp"
#include "api/members.hpp"
#include "api/rows.hpp"
#include "core/clock.hpp"
#include "core/limits.hpp"
#include "tasks/list.hpp"
#include "tasks/reminders.hpp"
#include "tasks/rules.hpp"

namespace json = boost::json;

namespace tsr::api {

namespace {

constexpr int64_t kDefaultLimit = 100, kMaxLimit = 500;
constexpr std::string_view kUnassigned = "_null";

json::object requireTask(Call& c, const std::string& id) {
  auto row = c.app.records.get(c.workspaceId(), "task", id);
  if (!live(row)) throw ApiError(404, "Task not found");
  return *row;
}

[[noreturn]] void badParam(std::string_view name, std::string_view what) {
  throw ApiError(400, "Invalid " + std::string(name) + ": " + std::string(what));
}

std::optional<std::string> param(Call& c, std::string_view name) {
  auto v = c.req.queryParam(name);
  if (!v || v->empty()) return std::nullopt;
  return v;
}

std::vector<std::string> splitList(const std::string& s) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at <= s.size()) {
    size_t comma = s.find(',', at);
    if (comma == std::string::npos) comma = s.size();
    auto item = trim(s.substr(at, comma - at));
    if (!item.empty()) out.push_back(item);
    at = comma + 1;
  }
  return out;
}

tasks::TaskFilter filterOf(Call& c) {
  tasks::TaskFilter f;
  f.workspaceId = c.workspaceId();
  if (auto status = param(c, "status")) {
    for (auto& s : splitList(*status)) {
      if (!tasks::isStatus(s)) badParam("status", "each must be todo, in_progress or completed");
      if (std::find(f.statuses.begin(), f.statuses.end(), s) == f.statuses.end()) f.statuses.push_back(s);
    }
    if (f.statuses.empty()) badParam("status", "each must be todo, in_progress or completed");
  }
  if (auto v = param(c, "dueAfter")) {
    f.dueFrom = tasks::lowerBoundOf(*v);
    if (!f.dueFrom) badParam("dueAfter", "a date (yyyy-MM-dd) or an ISO instant");
  }
  if (auto v = param(c, "dueBefore")) {
    f.dueTo = tasks::upperBoundOf(*v);
    if (!f.dueTo) badParam("dueBefore", "a date (yyyy-MM-dd) or an ISO instant");
  }
  if (auto v = param(c, "includeNoDueDate")) {
    if (*v != "true" && *v != "false") badParam("includeNoDueDate", "true or false");
    f.includeNoDueDate = *v == "true";
  }
  if (auto v = param(c, "excludeCompletedBefore")) {
    f.completedSince = tasks::lowerBoundOf(*v);
    if (!f.completedSince) badParam("excludeCompletedBefore", "a date (yyyy-MM-dd) or an ISO instant");
  }
  if (auto v = param(c, "assigneeWorkspaceUserId")) {
    f.byAssignee = true;
    if (*v != kUnassigned) f.assignee = *v;
  }
  return f;
}

http::Response listAnswer(Call& c, const tasks::TaskFilter& f) {
  int limit = static_cast<int>(queryInt(c.req, "limit", kDefaultLimit, 1, kMaxLimit));
  std::optional<tasks::ListPlace> after;
  if (auto cursor = param(c, "cursor")) {
    after = tasks::placeOfCursor(*cursor);
    if (!after) badParam("cursor", "not a cursor this list gave out");
  }
  auto page = tasks::listTasks(c.app.db, f, after, limit);
  json::array items;
  for (auto& row : page.items) items.push_back(std::move(row));
  return http::Response::json(
      200, json::object{{"items", std::move(items)},
                        {"nextCursor", page.nextCursor ? json::value(*page.nextCursor) : json::value(nullptr)}});
}

http::Response arrayAnswer(std::vector<json::object> rows) {
  json::array out;
  for (auto& row : rows) out.push_back(std::move(row));
  return http::Response::json(200, out);
}

std::string title(Fields& f) {
  auto raw = f.optString("title", limits::kLabel * 8);
  std::string t = raw ? trim(*raw) : std::string();
  if (t.empty()) throw ApiError(400, "Title is required");
  limits::checkText(t, limits::kLabel, "The title");
  return t;
}

json::value description(Fields& f) {
  auto* v = f.optValue("description");
  if (!v || v->is_null()) return nullptr;
  if (!v->is_string()) throw ApiError(400, "description must be text or null");
  std::string d = trim(v->as_string());
  limits::checkText(d, limits::kNote, "The description");
  return d.empty() ? json::value(nullptr) : json::value(d);
}

json::value dueDate(Fields& f) {
  auto* v = f.optValue("dueDate");
  if (!v || v->is_null()) return nullptr;
  auto stored = v->is_string() ? tasks::dueDateOf(v->as_string()) : std::nullopt;
  if (!stored) throw ApiError(400, "dueDate must be a date as yyyy-MM-dd, or null");
  return json::value(*stored);
}

json::value assignee(Call& c, Fields& f) {
  auto* v = f.optValue("assigneeWorkspaceUserId");
  if (!v || v->is_null()) return nullptr;
  if (!v->is_string()) throw ApiError(400, "assigneeWorkspaceUserId must be a workspace user id or null");
  std::string id(v->as_string());
  requireActiveWorkspaceUser(c, id);
  return json::value(id);
}

// A link names a live record of this workspace; another workspace's reads as unknown.
json::value link(Call& c, Fields& f, std::string_view key, std::string_view entity, const char* missing) {
  auto* v = f.optValue(key);
  if (!v || v->is_null()) return nullptr;
  if (!v->is_string()) throw ApiError(400, std::string(key) + " must be an id or null");
  std::string id(v->as_string());
  if (!live(c.app.records.get(c.workspaceId(), entity, id))) throw ApiError(400, missing);
  return json::value(id);
}

json::object requireReminder(Call& c, const std::string& taskId, const std::string& id) {
  auto row = c.app.records.get(c.workspaceId(), "taskReminder", id);
  if (!live(row) || text(*row, "taskId") != taskId) throw ApiError(404, "Reminder not found");
  return *row;
}

}  // namespace

void addTaskRoutes(Routes& r) {
  // Before "/tasks/:id", which would read "my-tasks" as an id.
  r.add("GET", "/tasks/my-tasks", Access::Workspace, [](Call& c) {
    auto f = filterOf(c);
    auto me = c.workspaceUserId();
    if (!me) return http::Response::json(200, json::object{{"items", json::array()}, {"nextCursor", nullptr}});
    // Asked for someone else's tasks as well as one's own: none are both.
    if (f.byAssignee && f.assignee != me)
      return http::Response::json(200, json::object{{"items", json::array()}, {"nextCursor", nullptr}});
    f.byAssignee = true;
    f.assignee = me;
    return listAnswer(c, f);
  });

  r.add("GET", "/tasks", Access::Workspace, [](Call& c) { return listAnswer(c, filterOf(c)); });

  r.add("GET", "/tasks/by-contact/:contactId", Access::Workspace, [](Call& c) {
    tasks::TaskFilter f;
    f.workspaceId = c.workspaceId();
    f.linkedContactId = c.param("contactId");
    return arrayAnswer(tasks::listTasks(c.app.db, f, std::nullopt, 0).items);
  });

  r.add("GET", "/tasks/by-opportunity/:opportunityId", Access::Workspace, [](Call& c) {
    tasks::TaskFilter f;
    f.workspaceId = c.workspaceId();
    f.linkedOpportunityId = c.param("opportunityId");
    return arrayAnswer(tasks::listTasks(c.app.db, f, std::nullopt, 0).items);
  });

  r.add("GET", "/tasks/:id", Access::Workspace,
        [](Call& c) { return http::Response::json(200, requireTask(c, c.param("id"))); });

  r.add("POST", "/tasks", Access::Workspace, [](Call& c) {
    auto f = c.body();
    json::object fields{{"title", title(f)}, {"status", "todo"}};
    fields["description"] = description(f);
    fields["dueDate"] = dueDate(f);
    fields["assigneeWorkspaceUserId"] = assignee(c, f);
    fields["linkedContactId"] = link(c, f, "linkedContactId", "contact", "Contact not found");
    fields["linkedOpportunityId"] = link(c, f, "linkedOpportunityId", "opportunity", "Opportunity not found");
    f.finish();
    store::Db::Tx tx(c.app.db);
    auto row = c.app.records.insert(tx, c.actor(), "task", fields);
    tx.commit();
    return http::Response::json(200, row);
  });

  r.add("PATCH", "/tasks/:id", Access::Workspace, [](Call& c) {
    auto stored = requireTask(c, c.param("id"));
    auto f = c.body();
    json::object wanted;
    if (f.has("title")) wanted["title"] = title(f);
    if (f.has("description")) wanted["description"] = description(f);
    if (f.has("dueDate")) wanted["dueDate"] = dueDate(f);
    if (f.has("assigneeWorkspaceUserId")) wanted["assigneeWorkspaceUserId"] = assignee(c, f);
    if (f.has("status")) {
      auto status = f.optString("status", 40);
      if (!status || !tasks::isStatus(*status)) throw ApiError(400, "status must be todo, in_progress or completed");
      wanted["status"] = *status;
    }
    f.finish();
    if (wanted.empty()) throw ApiError(400, "Nothing to change");
    json::object fields;
    for (auto& kv : wanted)
      if (stored.at(kv.key()) != kv.value()) fields[kv.key()] = kv.value();
    if (auto* status = fields.if_contains("status")) {
      bool completes = *status == "completed";
      if (completes != (text(stored, "status") == "completed"))
        fields["completedAt"] = completes ? json::value(isoNow()) : json::value(nullptr);
    }
    if (fields.empty()) return http::Response::json(200, stored);
    store::Db::Tx tx(c.app.db);
    auto row = c.app.records.update(tx, c.actor(), "task", c.param("id"), fields);
    tx.commit();
    return http::Response::json(200, row);
  });

  r.add("DELETE", "/tasks/:id", Access::Workspace, [](Call& c) {
    std::string id = c.param("id");
    requireTask(c, id);
    auto actor = c.actor();
    store::Db::Tx tx(c.app.db);
    // Its reminders go with it, so none is delivered about a task that is gone.
    for (auto& reminder : c.app.records.list(c.workspaceId(), "taskReminder", "taskId", id))
      c.app.records.remove(tx, actor, "taskReminder", text(reminder, "id"));
    c.app.records.remove(tx, actor, "task", id);
    tx.commit();
    return http::Response::json(200, json::object{{"success", true}});
  });

  r.add("GET", "/tasks/:id/reminders", Access::Workspace, [](Call& c) {
    std::string id = c.param("id");
    requireTask(c, id);
    auto rows = c.app.records.list(c.workspaceId(), "taskReminder", "taskId", id);
    std::sort(rows.begin(), rows.end(), [](const json::object& a, const json::object& b) {
      return std::make_pair(text(a, "remindAt"), text(a, "id")) < std::make_pair(text(b, "remindAt"), text(b, "id"));
    });
    return arrayAnswer(std::move(rows));
  });

  r.add("POST", "/tasks/:id/reminders", Access::Workspace, [](Call& c) {
    auto task = requireTask(c, c.param("id"));
    auto f = c.body();
    auto at = msFromIso(f.requireString("remindAt", 100));
    if (!at) throw ApiError(400, "remindAt must be a date and time with its zone");
    std::string member = f.optString("workspaceUserId", 200).value_or("");
    f.finish();
    if (member.empty()) member = text(task, "assigneeWorkspaceUserId");
    if (member.empty()) member = c.workspaceUserId().value_or("");
    if (member.empty()) throw ApiError(400, "Say which workspace user to remind");
    requireActiveWorkspaceUser(c, member);
    std::string ws = c.workspaceId();
    store::Db::Tx tx(c.app.db);
    auto row = c.app.records.insert(tx, c.actor(), "taskReminder",
                                    {{"taskId", text(task, "id")},
                                     {"workspaceUserId", member},
                                     {"remindAt", isoFromMs(*at)},
                                     {"status", "pending"}});
    tx.commit();
    tasks::scheduleReminder(c.app, ws, text(row, "id"), *at);
    return http::Response::json(200, row);
  });

  r.add("DELETE", "/tasks/:id/reminders/:reminderId", Access::Workspace, [](Call& c) {
    std::string id = c.param("id"), reminderId = c.param("reminderId");
    requireTask(c, id);
    requireReminder(c, id, reminderId);
    store::Db::Tx tx(c.app.db);
    c.app.records.remove(tx, c.actor(), "taskReminder", reminderId);
    tx.commit();
    return http::Response::json(200, json::object{{"success", true}});
  });
}

}  // namespace tsr::api
