#pragma once
// Inboxes and outbounds keep members alike: each member row answers with the workspace user it
// stands for, and only an active workspace user can be added.
#include <optional>
#include <string>

#include "api/app.hpp"
#include "api/rows.hpp"

namespace tsr::api {

// The name and e-mail a screen shows for a workspace user; null once the user is gone.
inline boost::json::value userSummary(const std::optional<boost::json::object>& wu) {
  if (!live(wu)) return nullptr;
  return boost::json::object{{"displayName", wu->at("displayName")}, {"email", wu->at("email")}};
}

inline boost::json::object withWorkspaceUser(Call& c, boost::json::object member) {
  member["workspaceUser"] =
      userSummary(c.app.records.get(c.workspaceId(), "workspaceUser", text(member, "workspaceUserId")));
  return member;
}

inline void requireActiveWorkspaceUser(Call& c, const std::string& workspaceUserId) {
  auto user = c.app.records.get(c.workspaceId(), "workspaceUser", workspaceUserId);
  if (!live(user) || text(*user, "status") != "active") throw ApiError(400, "Unknown workspace user");
}

}  // namespace tsr::api
