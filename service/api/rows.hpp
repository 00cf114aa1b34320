#pragma once
// Reading stored rows in handlers: a missing or non-text field reads as empty, and a
// soft-deleted row counts as gone.
#include <boost/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tsr::api {

inline std::string text(const boost::json::object& row, std::string_view key) {
  auto* v = row.if_contains(key);
  return v && v->is_string() ? std::string(v->as_string()) : std::string();
}

inline bool live(const std::optional<boost::json::object>& row) { return row && row->at("deletedAt").is_null(); }

}  // namespace tsr::api
