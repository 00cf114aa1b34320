// The signed-in user's notifications in the active workspace.
//
//   GET    /notifications?read=        { items }, newest first
//   GET    /notifications/unread-count { count }
//   PATCH  /notifications/{id}/read
//   PATCH  /notifications/read-all
//   DELETE /notifications/{id}
//
// Every call sees only the caller's own notifications: another user's id reads as missing (404).
#include "api/app.hpp"

namespace json = boost::json;

namespace tsr::api {

namespace {

// Caps the list at the 100 newest matching notifications; the list call has no paging, so older
// ones are not reachable through it.
constexpr int kListLimit = 100;

// A caller with no workspace user in this workspace owns no notifications, so the per-notification
// calls answer 404 for them, the same as for an id that does not exist.
std::string recipientOf(Call& c) {
  auto wu = c.workspaceUserId();
  if (!wu) throw ApiError(404, "Notification not found");
  return *wu;
}

// A deleted notification and one addressed to another workspace user both answer 404, so a caller
// cannot tell whether someone else's id exists.
json::object ownNotification(Call& c, const std::string& recipient) {
  auto n = c.app.records.get(c.workspaceId(), "notification", c.param("id"));
  if (!n || !n->at("deletedAt").is_null() || n->at("workspaceUserId") != json::value(recipient))
    throw ApiError(404, "Notification not found");
  return *n;
}

// readFilter is spliced into the SQL, not bound, so it must be one of the fixed fragments the list
// handler picks. rowid breaks ties between equal createdAt values, keeping the newest-first order
// stable.
std::vector<std::string> ownIds(Call& c, const std::string& recipient, const char* readFilter) {
  std::string sql =
      "SELECT \"id\" FROM \"notifications\" WHERE \"workspaceId\" = ? AND \"workspaceUserId\" = ? AND \"deletedAt\" "
      "IS NULL";
  sql += readFilter;
  sql += " ORDER BY \"createdAt\" DESC, rowid DESC LIMIT " + std::to_string(kListLimit);
  std::vector<std::string> ids;
  store::Stmt st(c.app.db.handle(), sql);
  st.bind(1, c.workspaceId()).bind(2, recipient);
  while (st.step()) ids.push_back(st.getText(0));
  return ids;
}

}  // namespace

void addNotificationRoutes(Routes& r) {
  // read=true or read=false filters the list. An absent or empty read lists all, and any other
  // value is a 400.
  r.add("GET", "/notifications", Access::Workspace, [](Call& c) {
    auto read = c.req.queryParam("read");
    const char* filter = "";
    if (read && *read == "true")
      filter = " AND \"read\"";
    else if (read && *read == "false")
      filter = " AND NOT \"read\"";
    else if (read && !read->empty())
      throw ApiError(400, "read must be true or false");
    auto wu = c.workspaceUserId();
    json::array items;
    // A caller without a workspace user gets an empty list rather than a 404. The ids are reloaded
    // through the record store so items have the record shape; an id it no longer finds is
    // skipped.
    if (wu)
      for (auto& id : ownIds(c, *wu, filter))
        if (auto n = c.app.records.get(c.workspaceId(), "notification", id)) items.push_back(std::move(*n));
    return http::Response::json(200, json::object{{"items", std::move(items)}});
  });

  // The count is 0 for a caller with no workspace user.
  r.add("GET", "/notifications/unread-count", Access::Workspace, [](Call& c) {
    int64_t count = 0;
    if (auto wu = c.workspaceUserId()) {
      store::Stmt st(c.app.db.handle(),
                     "SELECT COUNT(*) FROM \"notifications\" WHERE \"workspaceId\" = ? AND \"workspaceUserId\" = ? AND "
                     "\"deletedAt\" IS NULL AND NOT \"read\"");
      st.bind(1, c.workspaceId()).bind(2, *wu);
      if (st.step()) count = st.getInt(0);
    }
    return http::Response::json(200, json::object{{"count", count}});
  });

  r.add("PATCH", "/notifications/read-all", Access::Workspace, [](Call& c) {
    std::string recipient = recipientOf(c);
    auto actor = c.actor();
    std::vector<std::string> ids;
    {
      store::Stmt st(c.app.db.handle(),
                     "SELECT \"id\" FROM \"notifications\" WHERE \"workspaceId\" = ? AND \"workspaceUserId\" = ? AND "
                     "\"deletedAt\" IS NULL AND NOT \"read\"");
      st.bind(1, c.workspaceId()).bind(2, recipient);
      while (st.step()) ids.push_back(st.getText(0));
    }
    store::Db::Tx tx(c.app.db);
    // Each notification is updated through the record store one at a time, inside one transaction,
    // so the answered count is the number that were unread when the ids were read.
    for (auto& id : ids) c.app.records.update(tx, actor, "notification", id, json::object{{"read", true}});
    tx.commit();
    return http::Response::json(200, json::object{{"success", true}, {"count", ids.size()}});
  });

  r.add("PATCH", "/notifications/:id/read", Access::Workspace, [](Call& c) {
    std::string recipient = recipientOf(c);
    auto n = ownNotification(c, recipient);
    // An already read notification is answered as it is, with no write.
    if (n.at("read").as_bool()) return http::Response::json(200, n);
    store::Db::Tx tx(c.app.db);
    auto row = c.app.records.update(tx, c.actor(), "notification", c.param("id"), json::object{{"read", true}});
    tx.commit();
    return http::Response::json(200, row);
  });

  r.add("DELETE", "/notifications/:id", Access::Workspace, [](Call& c) {
    std::string recipient = recipientOf(c);
    // Called only for its 404 checks; the loaded row is not used.
    ownNotification(c, recipient);
    store::Db::Tx tx(c.app.db);
    c.app.records.remove(tx, c.actor(), "notification", c.param("id"));
    tx.commit();
    return http::Response::json(200, json::object{{"success", true}});
  });
}

}  // namespace tsr::api
