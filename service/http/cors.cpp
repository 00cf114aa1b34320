/*
 * Applies the CORS policy by matching the Origin header exactly against the configured list.
 * preflight answers OPTIONS from an allowed origin with the allowed methods and headers and
 * refuses others with 403. decorate adds the origin headers to ordinary answers. refuses blocks
 * state-changing requests that come from an unlisted origin.
 */
#include "http/cors.hpp"

namespace tsr::http {

bool CorsPolicy::allows(std::string_view origin) const {
  for (auto& o : allowed_)
    if (o == origin) return true;
  return false;
}

Response CorsPolicy::preflight(const Request& req) const {
  auto origin = req.header("origin");
  if (!origin || !allows(*origin)) return Response::error(403, "Origin not allowed");
  Response r = Response::noContent();
  r.setHeader("Access-Control-Allow-Origin", *origin);
  r.setHeader("Access-Control-Allow-Credentials", "true");
  r.setHeader("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE, OPTIONS");
  auto asked = req.header("access-control-request-headers");
  // The requested headers are echoed as they came; without any, only Content-Type is allowed.
  r.setHeader("Access-Control-Allow-Headers", asked ? *asked : "Content-Type");
  r.setHeader("Access-Control-Max-Age", "600");
  r.setHeader("Vary", "Origin, Access-Control-Request-Headers");
  return r;
}

void CorsPolicy::decorate(const Request& req, Response& res) const {
  auto origin = req.header("origin");
  if (!origin || !allows(*origin)) return;
  res.setHeader("Access-Control-Allow-Origin", *origin);
  res.setHeader("Access-Control-Allow-Credentials", "true");
  res.setHeader("Vary", "Origin");
}

bool CorsPolicy::refuses(const Request& req) const {
  // A request with no Origin passes, because only a present, unlisted origin is refused.
  if (req.method == "GET" || req.method == "HEAD" || req.method == "OPTIONS") return false;
  auto origin = req.header("origin");
  return origin && !allows(*origin);
}

}  // namespace tsr::http
