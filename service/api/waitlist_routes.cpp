// The waiting list and the administration lists of users and waiting-list entries.
//
//   POST /admin/waitlist        companyName, email, name → the entry (201 new, 200 when the address is
//                               already on the list); open to signed-out visitors, 10 requests a minute
//                               per client address (429 beyond)
//   GET  /admin/users           after | before, limit (1-200, 25) → {items, pageInfo}, newest first
//   GET  /admin/users/count     → {count}
//   GET  /admin/waitlist        as /admin/users
//   GET  /admin/waitlist/count  → {count}
//
// The lists and counts answer platform administrators only (401 signed out, 403 anyone else).
#include <deque>
#include <map>

#include "api/app.hpp"
#include "core/clock.hpp"
#include "core/limits.hpp"

namespace json = boost::json;

namespace tsr::api {

namespace {

// Requests to join from one client address within a minute. The sign-up page sends one per
// visitor; more than a few a minute from one address is a script filling the list.
constexpr int64_t kJoinWindowMs = 60 * 1000;
constexpr size_t kJoinsPerWindow = 10;

// Kept in memory: a restart forgets it, which only ever lets a few more through.
class JoinLimit {
 public:
  // Counts the request and answers whether it is within the limit.
  bool take(const std::string& address, int64_t now) {
    if (recent_.size() > 10000) recent_.clear();
    auto& times = recent_[address];
    while (!times.empty() && times.front() <= now - kJoinWindowMs) times.pop_front();
    if (times.size() >= kJoinsPerWindow) return false;
    times.push_back(now);
    return true;
  }

 private:
  std::map<std::string, std::deque<int64_t>> recent_;
};

JoinLimit& joinLimit() {
  static JoinLimit limit;
  return limit;
}

// A cursor is the position of a page's edge row, "<createdAt>~<id>"; the client passes it back
// untouched. Anything that is not one of ours is refused rather than read as a position.
std::string encodeCursor(const std::string& createdAt, const std::string& id) { return createdAt + "~" + id; }

std::optional<auth::ListPosition> cursorParam(const http::Request& req, std::string_view name) {
  auto v = req.queryParam(name);
  if (!v || v->empty()) return std::nullopt;
  auto bad = [] { return ApiError(400, "Invalid cursor", "INVALID_CURSOR"); };
  auto sep = v->find('~');
  if (sep == std::string::npos || v->size() > 200) throw bad();
  auth::ListPosition p{v->substr(0, sep), v->substr(sep + 1)};
  auto ms = msFromIso(p.createdAt);
  if (!ms || isoFromMs(*ms) != p.createdAt || p.id.empty()) throw bad();
  for (char ch : p.id)
    if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '_' && ch != '-') throw bad();
  return p;
}

auth::ListRequest listRequest(const http::Request& req) {
  auth::ListRequest r{cursorParam(req, "after"), cursorParam(req, "before"),
                      static_cast<int>(queryInt(req, "limit", 25, 1, 200))};
  if (r.after && r.before) throw ApiError(400, "Give either after or before, not both");
  return r;
}

template <class Row>
http::Response pageAnswer(const auth::ListPage<Row>& page, const std::function<json::object(const Row&)>& toJson) {
  json::array items;
  for (auto& row : page.items) items.push_back(toJson(row));
  auto cursorOf = [&](const Row* row) {
    return row ? json::value(encodeCursor(row->createdAt, row->id)) : json::value(nullptr);
  };
  const Row* first = page.items.empty() ? nullptr : &page.items.front();
  const Row* last = page.items.empty() ? nullptr : &page.items.back();
  json::object pageInfo{{"hasNextPage", page.hasNextPage},
                        {"hasPreviousPage", page.hasPreviousPage},
                        {"after", cursorOf(last)},
                        {"before", cursorOf(first)}};
  return http::Response::json(200, json::object{{"items", std::move(items)}, {"pageInfo", std::move(pageInfo)}});
}

// A text field of the request, trimmed and held to a length in characters.
std::string boundedText(Fields& f, std::string_view key, size_t maxCharacters, std::string_view label) {
  // Four bytes per character at most; the character count below is the limit users see.
  std::string value = trim(f.requireString(key, maxCharacters * 4 + 64));
  limits::checkText(value, maxCharacters, label);
  return value;
}

}  // namespace

void addWaitlistRoutes(Routes& r) {
  r.add("POST", "/admin/waitlist", Access::Public, [](Call& c) {
    if (!joinLimit().take(c.req.remoteAddress, nowMs()))
      throw ApiError(429, "Too many requests. Please try again in a minute.", "TOO_MANY_REQUESTS");
    auto f = c.body();
    std::string company = boundedText(f, "companyName", limits::kLabel, "Company name");
    std::string email = lowercase(boundedText(f, "email", limits::kEmail, "Email"));
    std::string name = boundedText(f, "name", limits::kLabel, "Name");
    f.finish();
    if (company.empty()) throw ApiError(400, "Please enter your company name");
    if (name.empty()) throw ApiError(400, "Please enter your name");
    if (!looksLikeEmail(email)) throw ApiError(400, "Please enter a valid email address");
    // Joining twice keeps the first entry and answers with it, so the sign-up page tells a
    // returning visitor the same as the first time and nobody learns who else is waiting.
    auto [entry, created] = c.app.accounts.joinWaitlist(name, email, company);
    return http::Response::json(created ? 201 : 200, entry.toJson());
  });

  r.add("GET", "/admin/waitlist", Access::Admin, [](Call& c) {
    return pageAnswer<auth::Accounts::WaitlistEntry>(c.app.accounts.listWaitlist(listRequest(c.req)),
                                                     [](const auth::Accounts::WaitlistEntry& e) { return e.toJson(); });
  });

  r.add("GET", "/admin/waitlist/count", Access::Admin, [](Call& c) {
    return http::Response::json(200, json::object{{"count", c.app.accounts.countWaitlist()}});
  });

  r.add("GET", "/admin/users", Access::Admin, [](Call& c) {
    return pageAnswer<auth::User>(c.app.accounts.listUsers(listRequest(c.req)), [&](const auth::User& u) {
      json::array workspaces;
      for (auto& o : c.app.accounts.organizationsOf(u.id))
        workspaces.push_back(json::object{{"id", o.id}, {"name", o.name}});
      return json::object{{"id", u.id},
                          {"name", u.name},
                          {"email", u.email},
                          {"role", u.role.empty() ? std::string("user") : u.role},
                          {"workspaces", std::move(workspaces)},
                          {"emailVerified", u.emailVerified},
                          {"lastActive", u.lastActiveAt ? json::value(*u.lastActiveAt) : json::value(nullptr)},
                          {"createdAt", u.createdAt}};
    });
  });

  r.add("GET", "/admin/users/count", Access::Admin, [](Call& c) {
    return http::Response::json(200, json::object{{"count", c.app.accounts.countUsers()}});
  });
}

}  // namespace tsr::api
