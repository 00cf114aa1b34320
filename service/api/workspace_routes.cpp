// Workspace users and the preference documents of the active workspace.
#include "api/app.hpp"
#include "api/workspace_members.hpp"
#include "api/workspace_preferences.hpp"

namespace json = boost::json;

namespace tsr::api {

namespace {

// Only the exact role texts "owner" and "admin" count as managing. Any other role, including an
// unknown one, does not.
bool manages(Call& c) { return c.member().role == "owner" || c.member().role == "admin"; }

// The defaults document has no workspace user; each user's own names his.
std::optional<json::object> preferenceDocument(Call& c, const std::optional<std::string>& workspaceUserId) {
  // With a user id, rows are filtered by workspaceUserId and the first match is taken. Without
  // one, every preference row of the workspace is scanned for the first whose workspaceUserId is
  // null. at() throws if a row lacks that key.
  if (workspaceUserId) {
    auto rows = c.app.records.list(c.workspaceId(), "workspacePreference", "workspaceUserId", *workspaceUserId);
    if (rows.empty()) return std::nullopt;
    return rows.front();
  }
  for (auto& row : c.app.records.list(c.workspaceId(), "workspacePreference"))
    if (row.at("workspaceUserId").is_null()) return row;
  return std::nullopt;
}

// A missing document, or a data field that is not an object, both read as no keys, so merging and
// layering start from an empty object.
json::object dataOf(const std::optional<json::object>& document) {
  if (!document) return {};
  const auto& data = document->at("data");
  return data.is_object() ? data.as_object() : json::object{};
}

// A caller without a workspace user here gets 403, instead of a write under no user, which would
// be the defaults document.
std::string requireWorkspaceUser(Call& c) {
  auto id = c.workspaceUserId();
  if (!id) throw ApiError(403, "You have no workspace user in this workspace");
  return *id;
}

// Writes one document through the write path: created on first change.
json::object writeDocument(Call& c, const std::optional<json::object>& existing,
                           const std::optional<std::string>& workspaceUserId, const json::object& changes) {
  // The merge runs before the transaction opens, so a change that would outgrow the document limit
  // fails with 400 before anything is written. An existing row is updated by its id. Otherwise a
  // row is inserted, with a null workspaceUserId for the defaults.
  json::object data = mergePreferences(dataOf(existing), changes);
  store::Db::Tx tx(c.app.db);
  json::object row;
  if (existing) {
    row = c.app.records.update(tx, c.actor(), "workspacePreference", std::string(existing->at("id").as_string()),
                               json::object{{"data", data}});
  } else {
    json::object fields{{"data", data}};
    fields["workspaceUserId"] = workspaceUserId ? json::value(*workspaceUserId) : json::value(nullptr);
    row = c.app.records.insert(tx, c.actor(), "workspacePreference", fields);
  }
  tx.commit();
  return row;
}

json::object changesFrom(Call& c, PreferenceDocument into) {
  // The body is read and its keys are checked before any permission test in the routes. A
  // malformed body therefore gets its 400 even from a caller who would be refused with 403.
  auto f = c.body();
  auto data = f.requireObject("data");
  f.finish();
  return checkPreferenceChanges(data, into);
}

json::object effectiveFor(Call& c, const std::optional<std::string>& workspaceUserId) {
  // Without a workspace user the own layer is empty, so the answer is the workspace defaults
  // alone.
  auto own = workspaceUserId ? dataOf(preferenceDocument(c, workspaceUserId)) : json::object{};
  return effectivePreferences(dataOf(preferenceDocument(c, std::nullopt)), own);
}

}  // namespace

void addWorkspaceRoutes(Routes& r) {
  r.add("GET", "/workspace/users", Access::Workspace, [](Call& c) {
    json::array out;
    // Every workspaceUser row of the workspace is returned as stored, with no paging.
    for (auto& row : c.app.records.list(c.workspaceId(), "workspaceUser")) out.push_back(row);
    return http::Response::json(200, out);
  });

  r.add("POST", "/workspace/users", Access::Workspace, [](Call& c) {
    auto f = c.body();
    std::string email = lowercase(trim(f.requireString("email", 254)));
    std::string name = trim(f.requireString("name", 200));
    std::string role = f.requireString("role", 40);
    f.finish();
    if (!manages(c)) throw ApiError(403, "Only owners and admins can add members");
    if (!looksLikeEmail(email)) throw ApiError(400, "Enter a valid email address");
    if (name.empty()) throw ApiError(400, "Name is required");
    // "owner" gets its own message. Any other role besides admin or member is refused on the next
    // line.
    if (role == "owner") throw ApiError(400, "Members cannot be added as owners");
    if (role != "admin" && role != "member") throw ApiError(400, "Unknown role \"" + role + "\". Use admin or member");

    const std::string& ws = c.workspaceId();
    // Account lookup or creation, the membership check, the new membership and the workspace user
    // all fall between opening tx and its commit. An existing account keeps its own name, and the
    // given name is used only for a new account.
    store::Db::Tx tx(c.app.db);
    auto user = c.app.accounts.userByEmail(email);
    if (!user) user = c.app.accounts.createUser(email, name, "user");
    if (c.app.accounts.membership(ws, user->id)) throw ApiError(409, email + " is already a member of this workspace");
    auto member = c.app.accounts.addMember(ws, user->id, role);
    auto workspaceUser = upsertWorkspaceUser(c.app, tx, member, *user);
    tx.commit();
    return http::Response::json(200, workspaceUser);
  });

  r.add("GET", "/workspace/preferences", Access::Workspace,
        [](Call& c) { return http::Response::json(200, effectiveFor(c, c.workspaceUserId())); });

  r.add("PATCH", "/workspace/preferences", Access::Workspace, [](Call& c) {
    auto changes = changesFrom(c, PreferenceDocument::User);
    std::string workspaceUserId = requireWorkspaceUser(c);
    // Answers with the effective preferences, the defaults with the user's keys over them, rather
    // than the stored row.
    writeDocument(c, preferenceDocument(c, workspaceUserId), workspaceUserId, changes);
    return http::Response::json(200, effectiveFor(c, workspaceUserId));
  });

  r.add("GET", "/workspace/preferences/defaults", Access::Workspace, [](Call& c) {
    // The stored defaults row is returned whole, data and all, not merged with anything.
    if (auto document = preferenceDocument(c, std::nullopt)) return http::Response::json(200, *document);
    // Nothing stored yet: an empty document, so every key shows its default.
    return http::Response::json(200, json::object{{"id", nullptr},
                                                  {"object", "workspacePreference"},
                                                  {"workspaceId", c.workspaceId()},
                                                  {"workspaceUserId", nullptr},
                                                  {"data", json::object{}}});
  });

  r.add("PATCH", "/workspace/preferences/defaults", Access::Workspace, [](Call& c) {
    auto changes = changesFrom(c, PreferenceDocument::WorkspaceDefaults);
    if (!manages(c)) throw ApiError(403, "Only owners and admins can change workspace settings");
    // Answers with the stored defaults row as written, not with effective values.
    return http::Response::json(200, writeDocument(c, preferenceDocument(c, std::nullopt), std::nullopt, changes));
  });
}

}  // namespace tsr::api
