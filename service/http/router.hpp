#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tsr::http {

using PathParams = std::vector<std::pair<std::string, std::string>>;

// "/inboxes/:id/members" matches "/inboxes/inb_1/members" with id = inb_1.
// A parameter never matches an empty segment.
class PathPattern {
 public:
  explicit PathPattern(std::string_view pattern);
  bool match(std::string_view path, PathParams& params) const;
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  std::vector<std::string> segments_;  // ":name" marks a parameter
};

std::vector<std::string_view> splitPath(std::string_view path);

}  // namespace tsr::http
