#pragma once
// What happened to the workspace's records, kept as activities beside them,
// and the notifications that tell people what concerns them. The one write
// path calls `afterWrite` for every change, so no endpoint can forget it.
#include <boost/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/db.hpp"

namespace tsr::store {

class Records;
struct Actor;

struct ActivityEntry {
  std::string action;
  std::string entityType, entityId;
  boost::json::object metadata;
  std::optional<std::string> noteId, emailMessageId, callMessageId, appointmentId;
  // Further records whose feeds show it (type, id); the record itself is always linked.
  std::vector<std::pair<std::string, std::string>> related;
  std::optional<std::string> occurredAt;  // now when absent
};

inline ActivityEntry activityOf(std::string action, std::string entityType, std::string entityId,
                                boost::json::object metadata = {}) {
  ActivityEntry e;
  e.action = std::move(action);
  e.entityType = std::move(entityType);
  e.entityId = std::move(entityId);
  e.metadata = std::move(metadata);
  return e;
}

// Writes the activity and one link per record that shows it; returns its id.
std::string recordActivity(Records& records, Db::Tx& tx, const Actor& actor, const ActivityEntry& entry);

// Called by the write path after each insert (before null), update and soft deletion (after deleted).
void afterWrite(Records& records, Db::Tx& tx, const Actor& actor, std::string_view entity, const char* op,
                const boost::json::object* before, const boost::json::object& after);

struct NotificationEntry {
  std::string recipientWorkspaceUserId;
  std::string type;  // one of the preference kinds: contactAssigned, oppStageChange, …
  std::string title;
  std::optional<std::string> body, href, relatedEntityType, relatedEntityId;
};

// Creates the notification unless the recipient caused it or turned its kind off in the app.
bool notify(Records& records, Db::Tx& tx, const Actor& actor, const NotificationEntry& n);

// The sentence-free value text of a field's new value, as feeds show it.
std::string displayValueOf(const boost::json::value& v);

}  // namespace tsr::store
