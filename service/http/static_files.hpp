#pragma once
#include <string>

#include "http/message.hpp"

namespace tsr::http {

// The hosted copy of the user interface: files under root, and the entry page
// for every path that names no file (client-side routes).
class StaticSite {
 public:
  explicit StaticSite(std::string root) : root_(std::move(root)) {}
  Response serve(const Request& req) const;

 private:
  std::string root_;
};

std::string contentTypeFor(std::string_view path);

}  // namespace tsr::http
