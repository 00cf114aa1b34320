// Tasks the agent suggests for contacts (tasks/suggestions.hpp says when).
//
//   GET  /task-suggestions/pending        the workspace's pending suggestions, newest first, each with the
//                                         contact's contactFirstName and contactLastName
//   POST /task-suggestions/{id}/accept    {} → the task made from it; 409 unless pending
//   POST /task-suggestions/{id}/dismiss   {} → the suggestion; 409 unless pending
//
// Accepting makes the task (its title, description, contact, a due date from the
// hint counted in the workspace's zone, the accepting member as assignee, and the
// suggestion as its source) and marks the suggestion accepted in one
// transaction. The suggestion is claimed (pending → accepted or dismissed) in
// one statement first, so of two accepts, however close, one makes the task and
// the other is refused.
#include <algorithm>

#include "api/app.hpp"
#include "api/rows.hpp"
#include "core/clock.hpp"
#include "outbounds/stats.hpp"
#include "tasks/rules.hpp"

namespace json = boost::json;

namespace tsr::api {

namespace {

json::object requireSuggestion(Call& c, const std::string& id) {
  auto row = c.app.records.get(c.workspaceId(), "taskSuggestion", id);
  if (!live(row)) throw ApiError(404, "Suggestion not found");
  return *row;
}

// Turns a pending suggestion to `status`; 409 when it is pending no more.
void claim(Call& c, const std::string& id, const char* status) {
  c.app.db
      .prepare(
          "UPDATE task_suggestions SET \"status\" = ? WHERE \"id\" = ? AND \"workspaceId\" = ? AND \"status\" = "
          "'pending' AND \"deletedAt\" IS NULL")
      .bindAll(std::string(status), id, c.workspaceId())
      .run();
  if (c.app.db.changes() != 1)
    throw ApiError(409, "This suggestion was already accepted or dismissed.", "SUGGESTION_NOT_PENDING");
}

// The body is an empty object, or nothing at all.
void noFields(Call& c) {
  if (!trim(c.req.body).empty()) c.body().finish();
}

json::value orNull(const json::object& row, std::string_view key) {
  auto* v = row.if_contains(key);
  return v ? *v : json::value(nullptr);
}

}  // namespace

void addTaskSuggestionRoutes(Routes& r) {
  r.add("GET", "/task-suggestions/pending", Access::Workspace, [](Call& c) {
    const std::string& ws = c.workspaceId();
    auto rows = c.app.records.list(ws, "taskSuggestion", "status", std::string("pending"));
    std::sort(rows.begin(), rows.end(), [](const json::object& a, const json::object& b) {
      return std::make_pair(text(a, "createdAt"), text(a, "id")) > std::make_pair(text(b, "createdAt"), text(b, "id"));
    });
    json::array out;
    for (auto& row : rows) {
      auto contact = c.app.records.get(ws, "contact", text(row, "contactId"));
      // A suggestion about a contact that is gone has nobody left to do it for.
      if (!live(contact)) continue;
      row["contactFirstName"] = orNull(*contact, "firstName");
      row["contactLastName"] = orNull(*contact, "lastName");
      out.push_back(std::move(row));
    }
    return http::Response::json(200, out);
  });

  r.add("POST", "/task-suggestions/:id/accept", Access::Workspace, [](Call& c) {
    std::string id = c.param("id");
    noFields(c);
    auto suggestion = requireSuggestion(c, id);
    const std::string& ws = c.workspaceId();
    auto actor = c.actor();
    auto zone = outbounds::workspaceTimeZone(c.app, ws);
    auto due = tasks::dueDateForHint(text(suggestion, "dueDateHint"), zone, nowMs());
    std::string contactId = text(suggestion, "contactId");
    bool contactLive = live(c.app.records.get(ws, "contact", contactId));
    store::Db::Tx tx(c.app.db);
    claim(c, id, "accepted");
    json::object fields{
        {"title", text(suggestion, "title")},
        {"description", orNull(suggestion, "description")},
        {"status", "todo"},
        {"dueDate", due ? json::value(*due) : json::value(nullptr)},
        {"assigneeWorkspaceUserId", actor.workspaceUserId ? json::value(*actor.workspaceUserId) : json::value(nullptr)},
        {"linkedContactId", contactLive ? json::value(contactId) : json::value(nullptr)},
        {"aiReasoning", orNull(suggestion, "reasoning")},
        {"sourceType", "task_suggestion"},
        {"sourceId", id}};
    auto task = c.app.records.insert(tx, actor, "task", fields);
    c.app.records.update(tx, actor, "taskSuggestion", id, {{"status", "accepted"}, {"acceptedTaskId", task.at("id")}});
    tx.commit();
    return http::Response::json(200, task);
  });

  r.add("POST", "/task-suggestions/:id/dismiss", Access::Workspace, [](Call& c) {
    std::string id = c.param("id");
    noFields(c);
    requireSuggestion(c, id);
    store::Db::Tx tx(c.app.db);
    claim(c, id, "dismissed");
    auto row = c.app.records.update(tx, c.actor(), "taskSuggestion", id, {{"status", "dismissed"}});
    tx.commit();
    return http::Response::json(200, row);
  });
}

}  // namespace tsr::api
