// Development helpers: only with --dev, only from this machine.
#include "api/app.hpp"
#include "demo/demo.hpp"

namespace tsr::api {

void addDevRoutes(Routes& r) {
  r.add("POST", "/dev/simulate", Access::Public, [](Call& c) {
    if (!c.app.settings.dev) throw ApiError(404, "Not found");
    if (!c.req.fromLoopback) throw ApiError(403, "Only available from this machine");
    auto f = c.body();
    std::string kind = f.requireString("kind", 40);
    std::string ws = f.requireString("workspaceId", 200);
    f.finish();
    if (!c.app.accounts.organization(ws)) throw ApiError(404, "Unknown workspace");
    return http::Response::json(200, demo::simulate(c.app, kind, ws));
  });
}

}  // namespace tsr::api
