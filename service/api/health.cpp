/*
 * Registers a public GET /health route that answers 200 with {"ok": true} and reads nothing from
 * the request.
 */
#include "api/app.hpp"

namespace tsr::api {

void addHealthRoutes(Routes& r) {
  r.add("GET", "/health", Access::Public, [](Call&) {
    return http::Response::json(200, boost::json::object{{"ok", true}});
  });
}

}  // namespace tsr::api
