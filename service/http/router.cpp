/*
 * Matches request paths against route patterns by splitting both into segments and comparing them
 * one by one, where a ":name" segment captures the request's segment as a parameter.
 */
#include "http/router.hpp"

namespace tsr::http {

// Runs of slashes are skipped, so "//a//b/" gives ["a", "b"]; the views point into `path`, which
// must outlive them.
std::vector<std::string_view> splitPath(std::string_view path) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < path.size()) {
    if (path[i] == '/') {
      ++i;
      continue;
    }
    size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    out.push_back(path.substr(i, j - i));
    i = j;
  }
  return out;
}

PathPattern::PathPattern(std::string_view pattern) : text_(pattern) {
  for (auto s : splitPath(pattern)) segments_.emplace_back(s);
}

bool PathPattern::match(std::string_view path, PathParams& params) const {
  auto parts = splitPath(path);
  if (parts.size() != segments_.size()) return false;
  PathParams found;
  for (size_t i = 0; i < parts.size(); ++i) {
    const auto& seg = segments_[i];
    if (!seg.empty() && seg[0] == ':') {
      if (parts[i].empty()) return false;
      found.emplace_back(seg.substr(1), std::string(parts[i]));
    } else if (seg != parts[i]) {
      return false;
    }
  }
  // Parameters are written only on a full match, so a failed match leaves the caller's `params`
  // untouched.
  params = std::move(found);
  return true;
}

}  // namespace tsr::http
