// Development helpers: only with --dev, only from this machine.
#include "api/app.hpp"
#include "demo/demo.hpp"

namespace json = boost::json;

namespace tsr::api {

static void requireDevLoopback(Call& c) {
  if (!c.app.settings.dev) throw ApiError(404, "Not found");
  if (!c.req.fromLoopback) throw ApiError(403, "Only available from this machine");
}

void addDevRoutes(Routes& r) {
  r.add("POST", "/dev/simulate", Access::Public, [](Call& c) {
    requireDevLoopback(c);
    auto f = c.body();
    std::string kind = f.requireString("kind", 40);
    std::string ws = f.requireString("workspaceId", 200);
    f.finish();
    if (!c.app.accounts.organization(ws)) throw ApiError(404, "Unknown workspace");
    return http::Response::json(200, demo::simulate(c.app, kind, ws));
  });

  // Bulk contacts in one transaction, for load tests of the change log.
  r.add("POST", "/dev/seed-contacts", Access::Public, [](Call& c) {
    requireDevLoopback(c);
    auto f = c.body();
    std::string ws = f.requireString("workspaceId", 200);
    int64_t count = f.optInt("count").value_or(1);
    f.finish();
    if (count < 1 || count > 200000) throw ApiError(400, "count must be between 1 and 200000");
    if (!c.app.accounts.organization(ws)) throw ApiError(404, "Unknown workspace");
    store::Db::Tx tx(c.app.db);
    json::array ids;
    for (int64_t i = 0; i < count; ++i) {
      auto row = c.app.records.insert(tx, {ws, std::nullopt}, "contact",
                                      json::object{{"firstName", "Load"},
                                                   {"lastName", "Test " + std::to_string(i)},
                                                   {"email", "load" + std::to_string(i) + "@example.com"}});
      if (count <= 100) ids.push_back(row["id"]);
    }
    tx.commit();
    return http::Response::json(200, json::object{{"count", count}, {"ids", std::move(ids)}});
  });
}

}  // namespace tsr::api
