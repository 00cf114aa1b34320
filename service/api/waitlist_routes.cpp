// The waiting list and the administration lists of users and waiting-list entries.
#include "api/app.hpp"

namespace json = boost::json;

namespace tsr::api {

// A page of a list walked by id; `after` and `before` are the ids at its edges.
template <class Row, class List>
static http::Response listPage(Call& c, List list, std::function<json::object(const Row&)> toJson) {
  auto after = c.req.queryParam("after");
  auto before = c.req.queryParam("before");
  if (after && after->empty()) after.reset();
  if (before && before->empty()) before.reset();
  if (after && before) throw ApiError(400, "Give either after or before, not both");
  int limit = static_cast<int>(queryInt(c.req, "limit", 25, 1, 200));
  std::vector<Row> rows = list(after, before, limit + 1);
  bool more = static_cast<int>(rows.size()) > limit;
  if (more) {
    if (before)
      rows.erase(rows.begin());
    else
      rows.pop_back();
  }
  bool hasNext = before ? true : more;
  bool hasPrevious = before ? more : after.has_value();
  json::array items;
  for (auto& row : rows) items.push_back(toJson(row));
  json::object pageInfo{{"hasNextPage", hasNext && !rows.empty()},
                        {"hasPreviousPage", hasPrevious && !rows.empty()},
                        {"after", rows.empty() ? json::value(nullptr) : json::value(rows.back().id)},
                        {"before", rows.empty() ? json::value(nullptr) : json::value(rows.front().id)}};
  return http::Response::json(200, json::object{{"items", std::move(items)}, {"pageInfo", std::move(pageInfo)}});
}

void addWaitlistRoutes(Routes& r) {
  r.add("POST", "/admin/waitlist", Access::Public, [](Call& c) {
    auto f = c.body();
    std::string company = trim(f.requireString("companyName", 200));
    std::string email = lowercase(trim(f.requireString("email", 254)));
    std::string name = trim(f.requireString("name", 200));
    f.finish();
    if (company.empty()) throw ApiError(400, "Please enter your company name");
    if (name.empty()) throw ApiError(400, "Please enter your name");
    if (!looksLikeEmail(email)) throw ApiError(400, "Please enter a valid email address");
    // Joining twice keeps the first entry and answers with it.
    auto [entry, created] = c.app.accounts.joinWaitlist(name, email, company);
    return http::Response::json(created ? 201 : 200, entry.toJson());
  });

  r.add("GET", "/admin/waitlist", Access::Admin, [](Call& c) {
    return listPage<auth::Accounts::WaitlistEntry>(
        c, [&](auto a, auto b, int n) { return c.app.accounts.listWaitlist(a, b, n); },
        [](const auth::Accounts::WaitlistEntry& e) { return e.toJson(); });
  });

  r.add("GET", "/admin/waitlist/count", Access::Admin, [](Call& c) {
    return http::Response::json(200, json::object{{"count", c.app.accounts.countWaitlist()}});
  });

  r.add("GET", "/admin/users", Access::Admin, [](Call& c) {
    return listPage<auth::User>(
        c, [&](auto a, auto b, int n) { return c.app.accounts.listUsers(a, b, n); },
        [&](const auth::User& u) {
          json::array workspaces;
          for (auto& o : c.app.accounts.organizationsOf(u.id))
            workspaces.push_back(json::object{{"id", o.id}, {"name", o.name}});
          return json::object{{"id", u.id},
                              {"name", u.name},
                              {"email", u.email},
                              {"role", u.role},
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
