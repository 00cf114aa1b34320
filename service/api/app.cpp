/*
 * Builds the application object. The constructor opens the database, routes every record change to
 * a realtime "sync-event" on the workspace's private channel, and creates each module's tables and
 * indexes before any request is served. A Call resolves the session, the user and the workspace
 * membership lazily, once per request, and caches them; workspace and member checks go through the
 * session. Routes::dispatch takes the first route whose pattern and method match, enforces its
 * access level, runs the handler (through answerOnce for non-public POSTs) and turns exceptions
 * into error responses. handleApi wraps dispatch with the CORS checks and a no-store header.
 */
#include "api/app.hpp"

#include <filesystem>
#include <iostream>

#include "api/idempotency.hpp"
#include "channels/store.hpp"
#include "conversations/indexes.hpp"
#include "core/clock.hpp"
#include "facets/system.hpp"
#include "imports/store.hpp"
#include "opportunities/stages.hpp"
#include "outbounds/touches.hpp"
#include "store/record_query.hpp"
#include "tasks/list.hpp"

namespace json = boost::json;

namespace tsr::api {

// An explicit path is used as given. Otherwise the data directory is created first and the
// database lives inside it.
static std::string dbPathFor(const Settings& s, const std::string& given) {
  if (!given.empty()) return given;
  std::filesystem::create_directories(s.dataDir);
  return s.dataDir + "/service.sqlite";
}

App::App(Settings s, const std::string& dbPath)
    : settings(std::move(s)),
      db(dbPathFor(settings, dbPath)),
      accounts(db, settings.cookieSecret),
      outbox(settings.dataDir + "/outbox.jsonl"),
      hub(settings.pusherKey, settings.pusherSecret),
      records(
          db,
          [this](const store::ChangeEvent& ev) {
            // One sync-event per change on the workspace's private channel; the
            // client reads an array of them too, so a burst may travel joined.
            std::string data =
                "{\"logId\":" + std::to_string(ev.logId) + ",\"type\":" + json::serialize(json::string(ev.operation)) +
                ",\"id\":" + json::serialize(json::string(ev.rowId)) +
                ",\"syncVersion\":" + std::to_string(ev.syncVersion) +
                ",\"table\":" + json::serialize(json::string(ev.entity)) + ",\"data\":" + ev.dataJson + "}";
            hub.publish("private-workspace-" + ev.workspaceId, "sync-event", data, true);
          },
          true),
      cors(settings.allowedOrigins) {
  // The tables and indexes are created during construction, so every handler can assume they
  // exist.
  auth::Accounts::createTables(db);
  store::Records::createTables(db);
  store::createListIndexes(db);
  conversations::createIndexes(db);
  channels::createTables(db);
  createIdempotencyTables(db);
  outbounds::createTables(db);
  opportunities::createIndexes(db);
  tasks::createIndexes(db);
  imports::createTables(db);
}

void App::upgradeWorkspaces() {
  // One transaction covers every workspace and is committed only after all of them have been
  // brought up to date.
  store::Db::Tx tx(db);
  for (auto& ws : accounts.organizationIds()) {
    facets::ensureSystemFacets(records, tx, ws);
    opportunities::ensureSystemStages(records, tx, ws);
  }
  tx.commit();
}

void App::recordGrant(ChannelGrant g) {
  // Grants whose socket the hub no longer reports open are pruned each time a grant is recorded,
  // so the list tracks live connections.
  std::erase_if(channelGrants, [&](const ChannelGrant& x) { return !hub.isOpen(x.socketId); });
  channelGrants.push_back(std::move(g));
}

// Revokes each grant the predicate matches on the hub and keeps the others.
void App::withdrawGrants(const std::function<bool(const ChannelGrant&)>& match) {
  std::vector<ChannelGrant> keep;
  for (auto& g : channelGrants) {
    if (match(g))
      hub.revoke(g.socketId, g.channel);
    else
      keep.push_back(g);
  }
  channelGrants = std::move(keep);
}

// Returns the first parameter with that name, or an empty string when there is none; it never
// throws.
std::string Call::param(std::string_view name) const {
  for (auto& [k, v] : params)
    if (k == name) return v;
  return {};
}

std::optional<auth::Session> Call::optionalSession() {
  // The cookie lookup runs at most once per Call, even when it finds no session, because the flag
  // is set first.
  if (!sessionLoaded_) {
    sessionLoaded_ = true;
    if (auto c = req.cookie(auth::kSessionCookie)) {
      session_ = app.accounts.sessionFromCookie(*c);
      if (session_) {
        user_ = app.accounts.userById(session_->userId);
        // A session whose user can no longer be found is treated as no session.
        if (!user_) session_.reset();
      }
    }
  }
  return session_;
}

const auth::Session& Call::session() {
  if (!optionalSession()) throw ApiError(401, "Unauthorized", "UNAUTHORIZED");
  return *session_;
}

const auth::User& Call::user() {
  // session() throws 401 when there is none, so user_ has been set by the time it is dereferenced.
  session();
  return *user_;
}

const std::string& Call::workspaceId() {
  // Cached after the first success, so the membership is queried once per Call.
  if (!workspaceId_.empty()) return workspaceId_;
  auto& s = session();
  if (!s.activeOrganizationId) throw ApiError(403, "No active workspace", "NO_ACTIVE_WORKSPACE");
  auto m = app.accounts.membership(*s.activeOrganizationId, s.userId);
  if (!m) throw ApiError(403, "You are not a member of this workspace", "NOT_A_MEMBER");
  member_ = m;
  workspaceId_ = *s.activeOrganizationId;
  return workspaceId_;
}

const auth::Member& Call::member() {
  workspaceId();
  return *member_;
}

// Not cached: each call queries the workspace's "workspaceUser" rows for this user and takes the
// first one.
std::optional<std::string> Call::workspaceUserId() {
  auto rows = app.records.list(workspaceId(), "workspaceUser", "userId", user().id);
  if (rows.empty()) return std::nullopt;
  return std::string(rows.front()["id"].as_string());
}

store::Actor Call::actor() { return {workspaceId(), workspaceUserId()}; }

void Routes::add(std::string method, std::string_view pattern, Access access, Handler h) {
  routes_.push_back(Route{std::move(method), http::PathPattern(pattern), access, std::move(h)});
}

http::Response Routes::dispatch(App& app, const http::Request& req) const {
  bool pathMatched = false;
  for (auto& r : routes_) {
    http::PathParams params;
    if (!r.pattern.match(req.path, params)) continue;
    pathMatched = true;
    // HEAD is served by GET routes. A route whose path matched but whose method did not still
    // counts toward the 405 below.
    if (r.method != req.method && !(req.method == "HEAD" && r.method == "GET")) continue;
    // The Call is built outside the try block so the ApiError handler can still send the cookies
    // it collected.
    Call call(app, req, std::move(params));
    try {
      switch (r.access) {
        case Access::Public:
          break;
        case Access::SignedIn:
          call.session();
          break;
        case Access::Workspace:
          call.workspaceId();
          break;
        case Access::Admin:
          if (call.user().role != "admin") throw ApiError(403, "Only platform administrators may do this", "FORBIDDEN");
          break;
      }
      auto answer = [&] {
        http::Response res = r.handler(call);
        for (auto& [name, value] : call.setCookies) res.headers.emplace_back(name, value);
        return res;
      };
      // A retried write of a signed-in user gets its first answer back; the key
      // is theirs alone, in the workspace it was used in.
      if (req.method == "POST" && r.access != Access::Public) {
        // The idempotency scope is the user id and the active workspace id joined by a newline.
        // With no active workspace, the part after the newline is empty.
        std::string scope = call.user().id + '\n' + call.session().activeOrganizationId.value_or("");
        return answerOnce(app.db, req, scope, answer);
      }
      return answer();
    } catch (const ApiError& e) {
      // A deliberate ApiError keeps its status and code and carries the pending cookies.
      auto res = http::Response::error(e.status, e.what(), e.code);
      for (auto& [name, value] : call.setCookies) res.headers.emplace_back(name, value);
      return res;
    } catch (const std::exception& e) {
      // Any other exception is logged with the method and path, and the client gets only a generic
      // 500.
      std::cerr << "[api] " << req.method << " " << req.path << " failed: " << e.what() << std::endl;
      return http::Response::error(500, "Internal error");
    }
  }
  // 405 only when some route's path matched; otherwise the answer is 404.
  if (pathMatched) return http::Response::error(405, "Method not allowed");
  return http::Response::error(404, "Not found");
}

http::Response handleApi(App& app, const http::Request& req) {
  // Preflight requests are answered before the origin check and dispatch.
  if (req.method == "OPTIONS") return app.cors.preflight(req);
  http::Response res =
      app.cors.refuses(req) ? http::Response::error(403, "Origin not allowed") : apiRoutes().dispatch(app, req);
  app.cors.decorate(req, res);
  res.setHeader("Cache-Control", "no-store");
  return res;
}

int64_t queryInt(const http::Request& req, std::string_view name, int64_t fallback, int64_t min, int64_t max) {
  auto v = req.queryParam(name);
  if (!v || v->empty()) return fallback;
  int64_t n = 0;
  for (char c : *v) {
    // Only digits are accepted, so "-1" or "+1" fails at the sign. The bound check runs before
    // each multiplication so that n*10+9 stays within int64_t.
    if (c < '0' || c > '9' || n > (INT64_MAX - 9) / 10) throw ApiError(400, "Invalid " + std::string(name));
    n = n * 10 + (c - '0');
  }
  if (n < min || n > max) throw ApiError(400, "Invalid " + std::string(name));
  return n;
}

}  // namespace tsr::api
