// Workspaces (organizations) and their members under /auth/organization.
#include "api/app.hpp"
#include "api/workspace_members.hpp"
#include "core/clock.hpp"
#include "facets/system.hpp"
#include "opportunities/stages.hpp"

namespace json = boost::json;

namespace tsr::api {

// Answers the first workspace user that records.list returns for the user id, or nothing if there
// is none.
static std::optional<json::object> workspaceUserOf(App& app, const std::string& ws, const std::string& userId) {
  auto rows = app.records.list(ws, "workspaceUser", "userId", userId);
  if (rows.empty()) return std::nullopt;
  return rows.front();
}

json::object upsertWorkspaceUser(App& app, store::Db::Tx& tx, const auth::Member& m, const auth::User& u) {
  // The actor carries the workspace but no workspace user, so these writes are attributed to no
  // member.
  store::Actor actor{m.organizationId, std::nullopt};
  // Removed workspace users stay in the list (status "removed"), so look them up too.
  auto& s = app.db.prepare("SELECT \"id\" FROM \"workspace_users\" WHERE \"workspaceId\" = ? AND \"userId\" = ?")
                .bindAll(m.organizationId, u.id);
  std::optional<std::string> existing;
  if (s.step()) existing = s.getText(0);
  // prepare hands back a statement by reference, so it is reset after its single step before
  // anyone reuses it.
  s.reset();
  // displayName falls back to the e-mail when the account has no name. Setting status active and
  // clearing removedAt revives a row that was marked removed.
  json::object fields{{"displayName", u.name.empty() ? u.email : u.name},
                      {"email", u.email},
                      {"userId", u.id},
                      {"memberId", m.id},
                      {"role", m.role},
                      {"status", "active"},
                      {"removedAt", nullptr}};
  if (existing) return app.records.update(tx, actor, "workspaceUser", *existing, fields);
  // joinedAt is set only when the row is first created, so a returning member keeps the first join
  // date.
  fields["joinedAt"] = m.createdAt;
  return app.records.insert(tx, actor, "workspaceUser", fields);
}

// The row is kept with status "removed" and its memberId cleared. Nothing happens if the user has
// no workspace user row.
void markWorkspaceUserRemoved(App& app, store::Db::Tx& tx, const auth::Member& m) {
  if (auto wu = workspaceUserOf(app, m.organizationId, m.userId))
    app.records.update(tx, {m.organizationId, std::nullopt}, "workspaceUser", std::string(wu->at("id").as_string()),
                       json::object{{"status", "removed"}, {"removedAt", isoNow()}, {"memberId", nullptr}});
}

void setWorkspaceUserRole(App& app, store::Db::Tx& tx, const auth::Member& m, const std::string& role) {
  if (auto wu = workspaceUserOf(app, m.organizationId, m.userId))
    app.records.update(tx, {m.organizationId, std::nullopt}, "workspaceUser", std::string(wu->at("id").as_string()),
                       json::object{{"role", role}});
}

// The user object is attached only when the account is found; image is null when the account has
// none.
static json::object memberJson(App& app, const auth::Member& m) {
  auto o = m.toJson();
  if (auto u = app.accounts.userById(m.userId))
    o["user"] = json::object{{"id", u->id},
                             {"email", u->email},
                             {"name", u->name},
                             {"image", u->image ? json::value(*u->image) : json::value(nullptr)}};
  return o;
}

// Managing is limited to the session's active workspace and to owners and admins of it.
static const auth::Member& requireManager(Call& c, const std::string& orgId) {
  if (orgId != c.workspaceId()) throw ApiError(403, "You can only manage the active workspace");
  const auto& me = c.member();
  if (me.role != "owner" && me.role != "admin") throw ApiError(403, "Only owners and admins can manage members");
  return me;
}

static bool validRole(const std::string& r) { return r == "owner" || r == "admin" || r == "member"; }

void addOrganizationRoutes(Routes& r) {
  r.add("GET", "/auth/organization/list", Access::SignedIn, [](Call& c) {
    json::array out;
    for (auto& o : c.app.accounts.organizationsOf(c.user().id)) out.push_back(o.toJson());
    return http::Response::json(200, out);
  });

  r.add("GET", "/auth/organization/get-active-member", Access::SignedIn, [](Call& c) {
    auto& s = c.session();
    // Answers null when no workspace is active or the caller is no longer a member of it.
    if (!s.activeOrganizationId) return http::Response::json(200, nullptr);
    auto m = c.app.accounts.membership(*s.activeOrganizationId, s.userId);
    if (!m) return http::Response::json(200, nullptr);
    return http::Response::json(200, memberJson(c.app, *m));
  });

  r.add("POST", "/auth/organization/set-active", Access::SignedIn, [](Call& c) {
    auto f = c.body();
    auto orgId = f.optString("organizationId", 200);
    f.finish();
    // Without an organizationId, the active workspace is cleared and the answer is null.
    if (!orgId) {
      c.app.accounts.setActiveOrganization(c.session().id, std::nullopt);
      return http::Response::json(200, nullptr);
    }
    auto org = c.app.accounts.organization(*orgId);
    // An unknown workspace and one the caller does not belong to get the same 403.
    if (!org || !c.app.accounts.membership(*orgId, c.user().id))
      throw ApiError(403, "You are not a member of this workspace", "NOT_A_MEMBER");
    c.app.accounts.setActiveOrganization(c.session().id, *orgId);
    return http::Response::json(200, org->toJson());
  });

  r.add("POST", "/auth/organization/create", Access::SignedIn, [](Call& c) {
    auto f = c.body();
    std::string name = trim(f.requireString("name", 200));
    std::string slug = trim(f.requireString("slug", 200));
    f.finish();
    // The length is counted in bytes of the trimmed name.
    if (name.size() < 3) throw ApiError(400, "Name must be at least 3 characters");
    if (slug.empty()) throw ApiError(400, "Slug must not be empty");
    const auto& user = c.user();
    // A user whose role is not admin may create a workspace only while belonging to none.
    if (user.role != "admin" && !c.app.accounts.organizationsOf(user.id).empty())
      throw ApiError(403, "You are not allowed to create a new workspace");
    if (c.app.accounts.slugTaken(slug)) throw ApiError(409, "A workspace with this slug already exists");
    store::Db::Tx tx(c.app.db);
    auto org = c.app.accounts.createOrganization(name, slug);
    auto m = c.app.accounts.addMember(org.id, user.id, "owner");
    // The creator's workspace user, the system facets and the system stages are written in one
    // transaction, so a new workspace starts with its Default pipeline stages.
    upsertWorkspaceUser(c.app, tx, m, user);
    facets::ensureSystemFacets(c.app.records, tx, org.id);
    opportunities::ensureSystemStages(c.app.records, tx, org.id);
    tx.commit();
    auto out = org.toJson();
    out["members"] = json::array{memberJson(c.app, m)};
    return http::Response::json(200, out);
  });

  r.add("POST", "/auth/organization/update", Access::SignedIn, [](Call& c) {
    auto f = c.body();
    std::string orgId = f.requireString("organizationId", 200);
    auto data = Fields(f.requireObject("data"));
    f.finish();
    auto name = data.optString("name", 200);
    data.finish();
    // Both the outer body and data are parsed before the manager check.
    requireManager(c, orgId);
    if (name) {
      std::string n = trim(*name);
      if (n.size() < 3) throw ApiError(400, "Name must be at least 3 characters");
      c.app.accounts.renameOrganization(orgId, n);
    }
    // Reloaded so the answer carries the stored name.
    return http::Response::json(200, c.app.accounts.organization(orgId)->toJson());
  });

  r.add("GET", "/auth/organization/get-full-organization", Access::Workspace, [](Call& c) {
    auto org = c.app.accounts.organization(c.workspaceId());
    auto out = org->toJson();
    json::array members;
    for (auto& m : c.app.accounts.members(org->id)) members.push_back(memberJson(c.app, m));
    out["members"] = std::move(members);
    return http::Response::json(200, out);
  });

  r.add("POST", "/auth/organization/update-member-role", Access::Workspace, [](Call& c) {
    auto f = c.body();
    std::string memberId = f.requireString("memberId", 200);
    std::string orgId = f.requireString("organizationId", 200);
    std::string role = f.requireString("role", 40);
    f.finish();
    // An unknown role is a 400 before any permission check.
    if (!validRole(role)) throw ApiError(400, "Unknown role: " + role);
    const auto& me = requireManager(c, orgId);
    // Ownership is never handed out by a role change, not even by an owner.
    if (role == "owner") throw ApiError(403, "Nobody can be made an owner by a role change");
    auto target = c.app.accounts.memberById(memberId);
    if (!target || target->organizationId != orgId) throw ApiError(404, "Member not found");
    // Checked after the workspace check, so a member id from another workspace answers 404 rather
    // than this 403.
    if (target->id == me.id) throw ApiError(403, "You cannot change your own role");
    // Here an admin is stopped from changing an owner's role.
    if (me.role != "owner" && (target->role == "owner" || role == "owner"))
      throw ApiError(403, "Only owners can change an owner's role or make owners");
    store::Db::Tx tx(c.app.db);
    c.app.accounts.setMemberRole(target->id, role);
    setWorkspaceUserRole(c.app, tx, *target, role);
    tx.commit();
    // Updated in memory so the answer shows the new role without reloading the member.
    target->role = role;
    return http::Response::json(200, memberJson(c.app, *target));
  });

  r.add("POST", "/auth/organization/remove-member", Access::Workspace, [](Call& c) {
    auto f = c.body();
    std::string who = f.requireString("memberIdOrEmail", 254);
    std::string orgId = f.requireString("organizationId", 200);
    f.finish();
    const auto& me = requireManager(c, orgId);
    // memberIdOrEmail is tried as a member id first. Failing that, it is trimmed, lowercased and
    // looked up as an account e-mail, then as that account's membership in this workspace.
    std::optional<auth::Member> target = c.app.accounts.memberById(who);
    if (!target) {
      if (auto u = c.app.accounts.userByEmail(lowercase(trim(who)))) target = c.app.accounts.membership(orgId, u->id);
    }
    // A member id belonging to another workspace answers 404, like an unknown one.
    if (!target || target->organizationId != orgId) throw ApiError(404, "Member not found");
    if (target->id == me.id) throw ApiError(403, "You cannot remove yourself");
    if (target->role == "owner" && me.role != "owner") throw ApiError(403, "Only owners can remove an owner");
    store::Db::Tx tx(c.app.db);
    c.app.accounts.removeMember(target->id);
    markWorkspaceUserRemoved(c.app, tx, *target);
    // Cut the removed member's live subscriptions before the removal itself is announced.
    const std::string channel = "private-workspace-" + orgId;
    const std::string removedUser = target->userId;
    // Only the removed user's grants on this workspace's private channel are withdrawn; the user's
    // other grants stay.
    c.app.withdrawGrants([&](const App::ChannelGrant& g) { return g.userId == removedUser && g.channel == channel; });
    tx.commit();
    return http::Response::json(200, json::object{{"member", memberJson(c.app, *target)}});
  });
}

}  // namespace tsr::api
