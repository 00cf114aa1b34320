#pragma once
// Keeps the synced workspace user records in step with memberships.
#include <string>

#include "api/app.hpp"

namespace tsr::api {

// Creates (or reactivates) the workspace user of a member, through the write path.
boost::json::object upsertWorkspaceUser(App& app, store::Db::Tx& tx, const auth::Member& m, const auth::User& u);
// Marks the workspace user of a member as removed.
void markWorkspaceUserRemoved(App& app, store::Db::Tx& tx, const auth::Member& m);
void setWorkspaceUserRole(App& app, store::Db::Tx& tx, const auth::Member& m, const std::string& role);

}  // namespace tsr::api
