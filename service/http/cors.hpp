#pragma once
#include <string>
#include <vector>

#include "http/message.hpp"

namespace tsr::http {

// Only configured origins get CORS headers, always with credentials; an
// arbitrary Origin is never reflected.
class CorsPolicy {
 public:
  explicit CorsPolicy(std::vector<std::string> allowed) : allowed_(std::move(allowed)) {}
  bool allows(std::string_view origin) const;
  // Answer to an OPTIONS preflight.
  Response preflight(const Request& req) const;
  // Adds the CORS headers to an answer for a request from an allowed origin.
  void decorate(const Request& req, Response& res) const;
  // A state-changing request that carries a foreign Origin is refused outright,
  // so a page elsewhere cannot act with the user's cookie.
  bool refuses(const Request& req) const;

 private:
  std::vector<std::string> allowed_;
};

}  // namespace tsr::http
